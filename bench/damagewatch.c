/* Prints the wall-clock time (ms) of every XDamage report on one window, one a line, after a
 * first line "ready": what the window's content has changed, and when.
 * usage: damagewatch WINDOW */
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

static double now_ms(void) {
  struct timeval tv;
  gettimeofday(&tv, 0);
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1000.0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: damagewatch WINDOW\n");
    return 2;
  }
  Display *d = XOpenDisplay(0);
  int event_base = 0, error_base = 0;
  if (!d || !XDamageQueryExtension(d, &event_base, &error_base)) {
    fprintf(stderr, "damagewatch: no display with XDamage\n");
    return 2;
  }
  Window w = strtoul(argv[1], 0, 0);
  XDamageCreate(d, w, XDamageReportNonEmpty);
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == event_base + XDamageNotify) {
      XDamageNotifyEvent *n = (XDamageNotifyEvent *)&e;
      printf("%.3f\n", now_ms());
      fflush(stdout);
      XDamageSubtract(d, n->damage, None, None);
    }
  }
}

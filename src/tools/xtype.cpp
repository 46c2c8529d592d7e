// Types and clicks through the X server's test extension (XTest), as a keyboard, a keyboard-wedge
// card scanner and a mouse do, for the window tests: the events come from the display itself,
// not from WebDriver. Each step starts at a fixed rhythm, so a slow machine makes it late, never
// faster.
//   brunora-xtype [--times] WINDOW STEP...
//     click X Y       a left click at X, Y of the window (its top-left corner is 0, 0)
//     type MS TEXT    TEXT (printable ASCII; a line feed is Enter), one key every MS milliseconds
// With --times, prints the wall-clock time (milliseconds) at which each key press was sent, one
// a line. Exits 0 once every event has reached the server.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

namespace {

timespec at;  // when the next event is due
bool printTimes = false;

void waitFor(long milliseconds) {
  at.tv_nsec += milliseconds * 1000000L;
  at.tv_sec += at.tv_nsec / 1000000000L;
  at.tv_nsec %= 1000000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

bool key(Display* display, char character, long milliseconds) {
  // Printable ASCII is its own keysym.
  const KeySym symbol = character == '\n' ? XK_Return : static_cast<unsigned char>(character);
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return false;
  const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XFlush(display);
  if (printTimes) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::printf("%.3f\n", wall.tv_sec * 1000.0 + wall.tv_nsec / 1e6);
  }
  waitFor(milliseconds / 2);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XFlush(display);
  waitFor(milliseconds - milliseconds / 2);
  return true;
}

void click(Display* display, Window window, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  waitFor(8);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--times") {
    printTimes = true;
    first = 2;
  }
  if (argc < first + 2) {
    std::cerr << "usage: brunora-xtype [--times] WINDOW (click X Y | type MS TEXT)...\n";
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::cerr << "brunora-xtype: no display with the test extension\n";
    return 2;
  }
  const Window window = std::strtoul(argv[first], nullptr, 0);
  clock_gettime(CLOCK_MONOTONIC, &at);
  for (int i = first + 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "click" && i + 2 < argc) {
      click(display, window, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
      i += 2;
    } else if (step == "type" && i + 2 < argc) {
      const long milliseconds = std::atol(argv[i + 1]);
      for (const char character : std::string(argv[i + 2])) {
        if (!key(display, character, milliseconds)) {
          std::cerr << "brunora-xtype: no key for '" << character << "'\n";
          return 1;
        }
      }
      i += 2;
    } else {
      std::cerr << "brunora-xtype: unknown step " << step << "\n";
      return 2;
    }
  }
  XSync(display, False);
  XCloseDisplay(display);
  std::fflush(stdout);
  return 0;
}

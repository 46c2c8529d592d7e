// Types and clicks through the X server's test extension (XTest), as a keyboard, a keyboard-wedge
// card scanner, a mouse and an on-screen keyboard do, for the window tests: the events come from
// the display itself, not from WebDriver. Keys are sent as keysyms, found on the keyboard's
// current layout (any layout: `setxkbmap fr`), with the Shift or AltGr their level needs; dead
// keys and the compose key are keysyms like any other. Each step starts at a fixed rhythm, so a
// slow machine makes it late, never faster.
//   brunora-xtype [--times] WINDOW STEP...
//     click X Y         a left click at X, Y of the window (its top-left corner is 0, 0; a
//                       negative Y is the window manager's title bar above it)
//     button B X Y      a click of button B (3: the right button) at X, Y
//     chord B X Y       button 1 pressed at X, Y, button B pressed and released while it is
//                       held, then button 1 released (the primary selection is emptied first,
//                       so that a middle button pastes nothing)
//     type MS TEXT      TEXT (UTF-8; a line feed is Enter), one key every MS milliseconds
//     keys MS SYM...    the keysyms named (X11 names: dead_circumflex, Multi_key, e, eacute,
//                       or one character), one key every MS milliseconds
//     wait MS           nothing for MS milliseconds, as a person reads the screen
//     osk X Y           a tap on a window of its own that takes no focus (an on-screen
//                       keyboard), at X, Y of the screen; the keys after it are its own
// With --times, prints the wall-clock time (milliseconds) at which each key press was sent, one
// a line. Exits 0 once every event has reached the server.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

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

// The keysym of a Unicode character: Latin-1 is its own, the rest is 0x1000000 + its code point.
KeySym keysymOf(char32_t character) {
  if (character == U'\n') return XK_Return;
  if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff)) return character;
  return 0x1000000 + character;
}

std::vector<char32_t> decodeUtf8(const std::string& text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
    char32_t code = length == 1 ? byte : byte & (0x7f >> length);
    for (int k = 1; k < length && i + k < text.size(); ++k) code = (code << 6) | (text[i + k] & 0x3f);
    out.push_back(code);
    i += length;
  }
  return out;
}

// A keysym named as X11 names it, or a single character.
std::optional<KeySym> namedKeysym(const std::string& name) {
  const KeySym named = XStringToKeysym(name.c_str());
  if (named != NoSymbol) return named;
  const auto characters = decodeUtf8(name);
  if (characters.size() == 1) return keysymOf(characters[0]);
  return std::nullopt;
}

struct Stroke {
  KeyCode code;
  std::vector<KeyCode> modifiers;  // held around it: Shift, AltGr
};

// Where the keysym is on the layout: the key, and the modifiers its level needs (levels 1 to 4 of
// the current group: none, Shift, AltGr, Shift and AltGr).
std::optional<Stroke> strokeOf(Display* display, KeySym symbol) {
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  const KeyCode altGr = XKeysymToKeycode(display, XK_ISO_Level3_Shift);
  for (int level = 0; level < 4; ++level) {
    for (int code = low; code <= high; ++code) {
      if (XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), state.group, level) != symbol) continue;
      Stroke stroke{static_cast<KeyCode>(code), {}};
      if (level & 1) stroke.modifiers.push_back(shift);
      if (level & 2) {
        if (altGr == 0) continue;
        stroke.modifiers.push_back(altGr);
      }
      return stroke;
    }
  }
  return std::nullopt;
}

void printNow() {
  if (!printTimes) return;
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::printf("%.3f\n", wall.tv_sec * 1000.0 + wall.tv_nsec / 1e6);
}

bool key(Display* display, KeySym symbol, long milliseconds) {
  const auto stroke = strokeOf(display, symbol);
  if (!stroke) return false;
  for (const KeyCode modifier : stroke->modifiers) XTestFakeKeyEvent(display, modifier, True, CurrentTime);
  XTestFakeKeyEvent(display, stroke->code, True, CurrentTime);
  XFlush(display);
  printNow();
  waitFor(milliseconds / 2);
  XTestFakeKeyEvent(display, stroke->code, False, CurrentTime);
  for (auto it = stroke->modifiers.rbegin(); it != stroke->modifiers.rend(); ++it)
    XTestFakeKeyEvent(display, *it, False, CurrentTime);
  XFlush(display);
  waitFor(milliseconds - milliseconds / 2);
  return true;
}

void moveTo(Display* display, Window window, int x, int y) {
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
}

void button(Display* display, unsigned int which, bool down, long then) {
  XTestFakeButtonEvent(display, which, down ? True : False, CurrentTime);
  XFlush(display);
  waitFor(then);
}

void click(Display* display, Window window, unsigned int which, int x, int y) {
  moveTo(display, window, x, y);
  button(display, which, true, 8);
  button(display, which, false, 0);
}

// An on-screen keyboard's window: the window manager gives it no focus (its hints say it takes
// none), and it takes the pointer's presses, as such a keyboard does before it types.
Window keyboardWindow(Display* display, int x, int y) {
  const Window root = DefaultRootWindow(display);
  XSetWindowAttributes attributes{};
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  const Window window = XCreateWindow(display, root, x, y, 200, 80, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWEventMask | CWBackPixel, &attributes);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = False;
  XSetWMHints(display, window, &hints);
  XStoreName(display, window, "brunora-xtype keyboard");
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom utility = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&utility),
                  1);
  XSizeHints size{};
  size.flags = USPosition | PPosition;
  size.x = x;
  size.y = y;
  XSetWMNormalHints(display, window, &size);
  XMapRaised(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == window) break;
  }
  XSync(display, False);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "--times") {
    printTimes = true;
    first = 2;
  }
  if (argc < first + 2) {
    std::cerr << "usage: brunora-xtype [--times] WINDOW (click X Y | button B X Y | chord B X Y | type MS TEXT | "
                 "keys MS SYM... | osk X Y | wait MS)...\n";
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::cerr << "brunora-xtype: no display with the test extension\n";
    return 2;
  }
  const Window window = std::strtoul(argv[first], nullptr, 0);
  const auto isStep = [](const std::string& word) {
    return word == "click" || word == "button" || word == "chord" || word == "type" || word == "keys" ||
           word == "osk" || word == "wait";
  };
  clock_gettime(CLOCK_MONOTONIC, &at);
  for (int i = first + 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "click" && i + 2 < argc) {
      click(display, window, 1, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
      i += 2;
    } else if (step == "button" && i + 3 < argc) {
      click(display, window, static_cast<unsigned int>(std::atoi(argv[i + 1])), std::atoi(argv[i + 2]),
            std::atoi(argv[i + 3]));
      i += 3;
    } else if (step == "chord" && i + 3 < argc) {
      const auto second = static_cast<unsigned int>(std::atoi(argv[i + 1]));
      XSetSelectionOwner(display, XA_PRIMARY, None, CurrentTime);
      moveTo(display, window, std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
      button(display, 1, true, 8);
      button(display, second, true, 8);
      button(display, second, false, 8);
      button(display, 1, false, 0);
      i += 3;
    } else if (step == "osk" && i + 2 < argc) {
      const int x = std::atoi(argv[i + 1]), y = std::atoi(argv[i + 2]);
      const Window keyboard = keyboardWindow(display, x, y);
      clock_gettime(CLOCK_MONOTONIC, &at);
      click(display, keyboard, 1, 100, 40);
      i += 2;
    } else if (step == "wait" && i + 1 < argc) {
      waitFor(std::atol(argv[++i]));
    } else if (step == "type" && i + 2 < argc) {
      const long milliseconds = std::atol(argv[i + 1]);
      for (const char32_t character : decodeUtf8(argv[i + 2])) {
        if (!key(display, keysymOf(character), milliseconds)) {
          std::cerr << "brunora-xtype: no key for U+" << std::hex << static_cast<unsigned>(character)
                    << " on this layout\n";
          return 1;
        }
      }
      i += 2;
    } else if (step == "keys" && i + 1 < argc) {
      const long milliseconds = std::atol(argv[++i]);
      for (; i + 1 < argc && !isStep(argv[i + 1]); ++i) {
        const auto symbol = namedKeysym(argv[i + 1]);
        if (!symbol || !key(display, *symbol, milliseconds)) {
          std::cerr << "brunora-xtype: no key for " << argv[i + 1] << " on this layout\n";
          return 1;
        }
      }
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

// Looks at and closes top-level X11 windows, for tests of the host window.
//   brunora-xwindow find TITLE   prints {"id","title","width","height","minWidth","minHeight"} or exits 1
//   brunora-xwindow close ID     asks the window to close, as its close button does (WM_DELETE_WINDOW)
//   brunora-xwindow pixels ID    prints {"viewable","colours","dominant"} of what the window shows:
//                                distinct colours (up to 256) and the most frequent one ("#rrggbb")
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace {

std::optional<std::string> windowTitle(Display* display, Window window) {
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False), utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, name, 0, 4096, False, utf8, &type, &format, &count, &rest, &data) ==
          Success &&
      data) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  return std::nullopt;
}

std::optional<Window> findByTitle(Display* display, Window parent, const std::string& title) {
  if (auto own = windowTitle(display, parent); own && *own == title) return parent;
  Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) found = findByTitle(display, children[i], title);
  if (children) XFree(children);
  return found;
}

// Every other pixel of every other row: enough to count the colours of text and borders.
nlohmann::json windowPixels(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return {{"viewable", false}, {"colours", 0}, {"dominant", ""}};
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return {{"viewable", false}, {"colours", 0}, {"dominant", ""}};
  std::map<std::uint32_t, long> counts;
  for (int y = 0; y < image->height; y += 2)
    for (int x = 0; x < image->width; x += 2) ++counts[XGetPixel(image, x, y) & 0xffffff];
  XDestroyImage(image);
  auto dominant = counts.begin();
  for (auto at = counts.begin(); at != counts.end(); ++at)
    if (at->second > dominant->second) dominant = at;
  char colour[8] = "";
  if (dominant != counts.end()) std::snprintf(colour, sizeof colour, "#%06x", dominant->first);
  return {{"viewable", true}, {"colours", std::min<std::size_t>(counts.size(), 256)}, {"dominant", colour}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: brunora-xwindow find TITLE | close ID | pixels ID\n";
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::cerr << "brunora-xwindow: no display\n";
    return 2;
  }
  const std::string command = argv[1];
  int status = 1;
  if (command == "find") {
    if (auto window = findByTitle(display, DefaultRootWindow(display), argv[2])) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, *window, &attributes);
      XSizeHints hints{};
      long supplied = 0;
      XGetWMNormalHints(display, *window, &hints, &supplied);
      const bool hasMin = hints.flags & PMinSize;
      std::cout << nlohmann::json{{"id", static_cast<unsigned long>(*window)},
                                  {"title", argv[2]},
                                  {"width", attributes.width},
                                  {"height", attributes.height},
                                  {"minWidth", hasMin ? hints.min_width : 0},
                                  {"minHeight", hasMin ? hints.min_height : 0}}
                       .dump()
                << "\n";
      status = 0;
    }
  } else if (command == "pixels") {
    std::cout << windowPixels(display, std::strtoul(argv[2], nullptr, 0)).dump() << "\n";
    status = 0;
  } else if (command == "close") {
    const Window window = std::strtoul(argv[2], nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    status = XSendEvent(display, window, False, NoEventMask, &event) ? 0 : 1;
    XFlush(display);
  }
  XCloseDisplay(display);
  return status;
}

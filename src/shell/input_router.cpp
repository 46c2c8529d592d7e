#include "input_router.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace brunora::shell {

namespace {

// The page tells the host of each key press and mouse button press or release it has handled:
// listeners on the window, in the capture phase, added before any of the page's own. The page's
// handling of the event is synchronous: what the host hands on after the answer reaches the page
// once that event's own work is done. Each answer names its event: a key by a number (the key that
// ends a composition, a dead key's letter or a compose sequence's last key, puts its letter in the
// preedit's place in one keydown, as the window's input method hands it to WebKit; should WebKit
// give it a keydown that ends the composition empty and another that brings the letter, it is
// answered once, at the second), a press or release by its X button. A button pressed or released
// while another is held makes no pointerdown or pointerup but a pointermove that names the button;
// so does the release of a button whose press opened a context menu.
constexpr const char* kHandledHandler = "brunoraInputHandled";
constexpr const char* kHandledScript = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.brunoraInputHandled;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const X_BUTTONS = [1, 2, 3, 8, 9];
  const BUTTON_BITS = [1, 4, 2, 8, 16];
  const answer = (kind, event) => {
    if (event.pointerType === "mouse") post(`${kind} ${X_BUTTONS[event.button] ?? 0}`);
  };
  // A key made while composing goes on with the composition, or ends it with its letter: either
  // way its answer is due once its own events are over. A composition it ends with no letter may
  // be followed by a second keydown of the same key, which brings the letter: that key is
  // answered at its second keydown. If none comes (the composition was given up), the key is
  // answered after a while (on a loaded machine the second keydown may come late: it is then known
  // as the same key's), before the host's own patience ends.
  let number = 0;
  let composing = null;
  let givenUp = null; // a key answered without its second keydown, which may still come
  const answerComposing = () => {
    if (composing === null) return;
    clearTimeout(composing.late);
    post(`key ${composing.number}`);
    composing = null;
  };
  window.addEventListener("compositionend", (event) => {
    if (composing !== null && !event.data) composing.ended = true;
  }, true);
  window.addEventListener("keydown", (event) => {
    const second = (key) => key !== null && key.ended && event.keyCode === 229 && !event.isComposing;
    if (second(givenUp)) {
      post(`key ${givenUp.number}`); // the same key: its answer is not counted again
      givenUp = null;
      return;
    }
    givenUp = null;
    if (composing !== null) {
      const itsSecond = second(composing);
      answerComposing();
      if (itsSecond) return;
    }
    number += 1;
    if (!event.isComposing || event.keyCode !== 229) {
      post(`key ${number}`);
      return;
    }
    const own = { number, ended: false };
    composing = own;
    own.late = setTimeout(() => {
      if (composing !== own) return;
      answerComposing();
      givenUp = own;
    }, 1500);
    setTimeout(() => {
      if (composing === own && !own.ended) answerComposing();
    }, 0);
  }, true);
  window.addEventListener("pointerdown", (event) => answer("down", event), true);
  window.addEventListener("pointerup", (event) => answer("up", event), true);
  window.addEventListener("pointermove", (event) => {
    if (event.button < 0) return;
    answer((event.buttons & (BUTTON_BITS[event.button] ?? 0)) !== 0 ? "down" : "up", event);
  }, true);
})();)JS";
// A page that has answered nothing, and been handed nothing, for this long gets the input that
// waits for its answers (a page busy that long with one task has other troubles than the order).
constexpr auto kPatience = std::chrono::milliseconds(2000);
// A press the display made that has not reached the window within this was made elsewhere.
constexpr auto kPressPatience = std::chrono::milliseconds(400);

bool isInput(GdkEventType type) {
  switch (type) {
    case GDK_KEY_PRESS: case GDK_KEY_RELEASE: case GDK_BUTTON_PRESS: case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS: case GDK_BUTTON_RELEASE: case GDK_MOTION_NOTIFY: case GDK_SCROLL:
    case GDK_TOUCH_BEGIN: case GDK_TOUCH_UPDATE: case GDK_TOUCH_END: case GDK_TOUCH_CANCEL:
      return true;
    default:
      return false;
  }
}

auto now() { return std::chrono::steady_clock::now(); }

// The page answers the presses and releases of a mouse (a touchpad is one): a pen's, or those
// that GDK makes up for a touch, are not waited for.
bool fromAMouse(GdkEvent* event) {
  if (gdk_event_get_pointer_emulated(event)) return false;
  GdkDevice* device = gdk_event_get_source_device(event);
  if (!device) return true;
  const GdkInputSource source = gdk_device_get_source(device);
  return source == GDK_SOURCE_MOUSE || source == GDK_SOURCE_TOUCHPAD;
}

// Whether the pointer is over a window of the host's (its own, a menu of it), not another
// client's (an on-screen keyboard) nor the window manager's frame around it (the title bar).
bool pointerOnOwnWindow(GdkDisplay* display) {
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  Window at = DefaultRootWindow(x);
  for (int depth = 0; depth < 32; ++depth) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(x, at, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask) || child == None) return false;
    if (gdk_x11_window_lookup_for_display(display, child)) return true;
    at = child;
  }
  return false;
}

// The page's answer: "key N", "down B" or "up B".
InputOrder<GdkEvent*>::Answer answerOf(std::string_view text) {
  using Order = InputOrder<GdkEvent*>;
  const std::size_t space = text.find(' ');
  const std::string_view kind = text.substr(0, space);
  std::uint64_t number = 0;
  if (space != std::string_view::npos) {
    const std::string_view digits = text.substr(space + 1);
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
  }
  if (kind == "key") return {Order::Lane::Key, number};
  if (kind == "down") return {Order::Lane::Press, 0, static_cast<unsigned>(number)};
  if (kind == "up") return {Order::Lane::Release, 0, static_cast<unsigned>(number)};
  return {Order::Lane::Other};
}

}  // namespace

InputRouter::InputRouter(WebKitUserContentManager* content)
    : order_(
          kPatience, kPressPatience, [this](GdkEvent* event, bool kept) { deliver(event, kept); },
          [](GdkEvent* const& event) { return gdk_event_copy(event); }) {
  webkit_user_content_manager_register_script_message_handler(content, kHandledHandler);
  g_signal_connect(content, (std::string("script-message-received::") + kHandledHandler).c_str(),
                   G_CALLBACK(handled), this);
  WebKitUserScript* script = webkit_user_script_new(kHandledScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

InputRouter::~InputRouter() {
  if (timer_) g_source_remove(timer_);
}

void InputRouter::watch(WebKitWebView* view) {
  for (const char* signal : {"key-press-event", "button-press-event", "button-release-event"})
    g_signal_connect(view, signal, G_CALLBACK(reachesView), this);
  gdk_event_handler_set(route, this, nullptr);
  listenForPresses();
}

void InputRouter::pageEnded() {
  order_.pageEnded(now());
  armTimer();
}

void InputRouter::deliver(GdkEvent* event, bool kept) {
  GdkEvent* outer = delivering_;
  GdkEvent* outerKey = keyCounted_;
  delivering_ = event;
  keyCounted_ = nullptr;
  gtk_main_do_event(event);
  delivering_ = outer;
  keyCounted_ = outerKey;
  if (kept) gdk_event_free(event);
}

void InputRouter::keyKept() {
  if (keyCounted_ == nullptr || keyCounted_ != delivering_) return;
  keyCounted_ = nullptr;
  order_.madeNoPageEvent(now());
  armTimer();
}

// Every event of the display comes here first (in place of GTK's own handler, which it calls).
void InputRouter::route(GdkEvent* event, gpointer data) {
  auto* self = static_cast<InputRouter*>(data);
  if (!isInput(event->type)) {
    gtk_main_do_event(event);
    return;
  }
  Order::Lane lane = Order::Lane::Other;
  switch (event->type) {
    case GDK_KEY_PRESS: lane = Order::Lane::Key; break;
    case GDK_BUTTON_PRESS: case GDK_TOUCH_BEGIN: lane = Order::Lane::Press; break;
    case GDK_BUTTON_RELEASE: case GDK_TOUCH_END: lane = Order::Lane::Release; break;
    default: break;
  }
  self->order_.arrive(event, lane, gdk_event_get_time(event), now());
  self->armTimer();
}

// The display tells every client that asks of each press as it is made, before a window
// manager's grab holds it back: a raw event on the root window.
GdkFilterReturn InputRouter::noticePress(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* self = static_cast<InputRouter*>(data);
  auto* event = static_cast<XEvent*>(native);
  if (event->type != GenericEvent || event->xcookie.extension != self->inputExtension_ ||
      event->xcookie.evtype != XI_RawButtonPress || event->xcookie.data == nullptr)
    return GDK_FILTER_CONTINUE;
  const auto* raw = static_cast<const XIRawEvent*>(event->xcookie.data);
  // 4 to 7 are the wheel's steps. A press on another window never reaches this one: nothing waits
  // for it.
  if (raw->detail >= 1 && raw->detail <= 3 && pointerOnOwnWindow(gdk_display_get_default())) {
    self->order_.pressMade(static_cast<std::uint32_t>(raw->time), now());
    self->armTimer();
  }
  return GDK_FILTER_CONTINUE;
}

void InputRouter::listenForPresses() {
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(x, "XInputExtension", &opcode, &event, &error)) return;
  inputExtension_ = opcode;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
  gdk_window_add_filter(nullptr, noticePress, this);
}

// A key press, or a mouse button press or release, of the display that the view gets goes to
// the page (the view's own handler runs after this one). A key the view hands on again once the
// page has not used it comes back here outside `delivering_`, and is not counted twice; so do
// the double and triple presses that GDK adds after a press (the view makes no page event of them).
gboolean InputRouter::reachesView(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<InputRouter*>(data);
  if (event != self->delivering_) return FALSE;
  if (event->type == GDK_KEY_PRESS) {
    self->order_.delivered(Order::Lane::Key, now());
    self->keyCounted_ = event;
  } else if (!fromAMouse(event)) return FALSE;
  else if (event->type == GDK_BUTTON_PRESS) self->order_.delivered(Order::Lane::Press, now(), event->button.button);
  else if (event->type == GDK_BUTTON_RELEASE) self->order_.delivered(Order::Lane::Release, now(), event->button.button);
  return FALSE;
}

void InputRouter::handled(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* self = static_cast<InputRouter*>(data);
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  const Order::Answer answer = answerOf(text);
  g_free(text);
  self->order_.handled(answer, now());
  self->armTimer();
}

void InputRouter::armTimer() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  const auto deadline = order_.deadline();
  if (!deadline) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now());
  timer_ = g_timeout_add(
      static_cast<guint>(std::max<long long>(wait.count(), 0) + 1),
      [](gpointer data) -> gboolean {
        auto* self = static_cast<InputRouter*>(data);
        self->timer_ = 0;
        self->order_.tick(now());
        self->armTimer();
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace brunora::shell

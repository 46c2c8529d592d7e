// The display's input to the window's web view, in the order it was made (see InputOrder in the
// core): every event of the display passes here first, a click waits for the page to have
// handled the keys before it, keys for the click before them, and keys for a press that the
// window manager hands on late. The page answers each handled key and mouse button through a
// script message of its own, naming the event it answers; a press made on another window (an
// on-screen keyboard, the title bar) is not waited for.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "input_order.hpp"

namespace brunora::shell {

class InputRouter {
 public:
  // Adds the page's side (a script in every frame and its message handler) to `content`.
  explicit InputRouter(WebKitUserContentManager* content);
  ~InputRouter();
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  // From now on, the display's events go to the widgets through this router, for `view`.
  void watch(WebKitWebView* view);

  // The page's web process has ended: nothing handed to it will be answered.
  void pageEnded();

  // The key press being handed to the view makes no page event: the input method kept it (a dead
  // key's accent waiting for its letter). Called while the view handles it.
  void keyKept();

 private:
  using Order = InputOrder<GdkEvent*>;

  static void route(GdkEvent* event, gpointer data);
  static GdkFilterReturn noticePress(GdkXEvent* native, GdkEvent*, gpointer data);
  static gboolean reachesView(GtkWidget*, GdkEvent* event, gpointer data);
  static void handled(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data);
  void deliver(GdkEvent* event, bool kept);
  void listenForPresses();
  void armTimer();

  Order order_;
  GdkEvent* delivering_ = nullptr;  // the display's event being handed to the widgets
  GdkEvent* keyCounted_ = nullptr;  // the key press being handed on, once the page is to answer it
  guint timer_ = 0;                 // the waiting event's patience
  int inputExtension_ = -1;         // the display's XInput2 opcode, once presses are listened to
};

}  // namespace brunora::shell

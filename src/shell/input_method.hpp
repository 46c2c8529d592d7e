// The web view's input method (dead keys, the compose key, the desktop's input method), given to
// WebKit so that a key that ends a composition reaches the page as one key (see input_method.cpp).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace brunora::shell {

// From now on, `view` takes its input method from here. `keyKept` is called while a key press
// is filtered that the input method keeps with nothing for the page (a dead key's accent, the
// keys of a compose sequence): WebKit makes no page event of it.
void useInputMethod(WebKitWebView* view, std::function<void()> keyKept);

}  // namespace brunora::shell

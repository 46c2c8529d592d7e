// The web view's input method (dead keys, the compose key, the desktop's input method), given to
// WebKit so that a key that ends a composition reaches the page as one key (see input_method.cpp).
#pragma once

#include <webkit2/webkit2.h>

namespace brunora::shell {

// From now on, `view` takes its input method from here.
void useInputMethod(WebKitWebView* view);

}  // namespace brunora::shell

// The addresses the page may hand to the desktop's own applications: a text
// message, a call, an e-mail, or a web page in the user's browser.
#pragma once

#include <string_view>

namespace brunora {

// True for an "sms:", "tel:", "mailto:", "http://" or "https://" address (the
// scheme in any case) with something after the scheme, and no blank or control
// character anywhere (escaped addresses have none).
bool isOutsideAddress(std::string_view address);

// What the window does with a navigation of its page (a link, a form, a script): an "sms:",
// "tel:" or "mailto:" address, which no web view shows, goes to the desktop's application for it
// and the page stays; one of them that is not an outside address above goes nowhere.
enum class Navigation { Load, OpenOutside, Ignore };
Navigation decideNavigation(std::string_view address);

}  // namespace brunora

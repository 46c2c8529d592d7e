// The addresses the page may hand to the desktop's own applications: a text
// message, a call, an e-mail, or a web page in the user's browser.
#pragma once

#include <string_view>

namespace brunora {

// True for an "sms:", "tel:", "mailto:", "http://" or "https://" address (the
// scheme in any case) with something after the scheme, and no blank or control
// character anywhere (escaped addresses have none).
bool isOutsideAddress(std::string_view address);

}  // namespace brunora

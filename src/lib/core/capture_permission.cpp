/*
 * Decides camera and device-list requests by comparing the asking page's scheme, host and port
 * with the host origin; an address that fails to parse counts as foreign and is denied.
 */
#include "capture_permission.hpp"

#include <stdexcept>

namespace brunora {

bool isOwnOrigin(std::string_view pageAddress, const Url& origin) {
  try {
    const Url page = parseUrl(pageAddress);
    return page.scheme == origin.scheme && page.host == origin.host && page.port == origin.port;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

CaptureVerdict decideCapture(const CaptureRequest& request, const Url& origin) {
  // A microphone or screen flag denies the request even when the camera is also asked for.
  if (!request.camera || request.microphone || request.screen) return CaptureVerdict::Deny;
  return isOwnOrigin(request.pageAddress, origin) ? CaptureVerdict::Allow : CaptureVerdict::Deny;
}

CaptureVerdict decideDeviceList(std::string_view pageAddress, const Url& origin) {
  return isOwnOrigin(pageAddress, origin) ? CaptureVerdict::Allow : CaptureVerdict::Deny;
}

}  // namespace brunora

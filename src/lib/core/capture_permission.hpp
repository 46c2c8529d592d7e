// What the page may capture: the camera alone (the loyalty desk reads QR codes with it), and only
// for a page of the host's own origin. Microphone and screen capture are never granted, and no
// other origin (an address the view was led to) gets any device.
#pragma once

#include <string_view>

#include "host_config.hpp"

namespace brunora {

struct CaptureRequest {
  std::string_view pageAddress;  // the address of the page that asks
  bool camera = false;
  bool microphone = false;
  bool screen = false;
};

enum class CaptureVerdict { Allow, Deny };

// True when the address has the scheme, host and port of `origin`.
bool isOwnOrigin(std::string_view pageAddress, const Url& origin);

// A capture request: granted only for the camera alone, asked by a page of `origin`.
CaptureVerdict decideCapture(const CaptureRequest& request, const Url& origin);

// The list of capture devices (asked before a camera is opened): for a page of `origin` only.
CaptureVerdict decideDeviceList(std::string_view pageAddress, const Url& origin);

}  // namespace brunora

#include "capture_permission.hpp"

#include <gtest/gtest.h>

namespace brunora {
namespace {

const Url kOrigin = parseUrl("brunora://localhost");

struct Case {
  const char* page;
  bool camera, microphone, screen;
  CaptureVerdict expected;
};

TEST(CapturePermission, TheCameraAloneForTheOwnOriginOnly) {
  const Case cases[] = {
      {"brunora://localhost/index.html", true, false, false, CaptureVerdict::Allow},
      {"brunora://localhost/", true, false, false, CaptureVerdict::Allow},
      {"BRUNORA://LOCALHOST/index.html?x#y", true, false, false, CaptureVerdict::Allow},
      {"brunora://localhost/index.html", true, true, false, CaptureVerdict::Deny},   // with the microphone
      {"brunora://localhost/index.html", false, true, false, CaptureVerdict::Deny},  // the microphone alone
      {"brunora://localhost/index.html", false, false, true, CaptureVerdict::Deny},  // the screen
      {"brunora://localhost/index.html", false, false, false, CaptureVerdict::Deny},
      {"brunora://localhost:8080/", true, false, false, CaptureVerdict::Deny},
      {"brunora://localhost.example.com/", true, false, false, CaptureVerdict::Deny},
      {"brunora://evil/", true, false, false, CaptureVerdict::Deny},
      {"https://localhost/", true, false, false, CaptureVerdict::Deny},
      {"http://127.0.0.1:8787/", true, false, false, CaptureVerdict::Deny},
      {"https://example.com/brunora://localhost/", true, false, false, CaptureVerdict::Deny},
      {"about:blank", true, false, false, CaptureVerdict::Deny},
      {"", true, false, false, CaptureVerdict::Deny},
  };
  // The failure message prints every field, because several cases share the same page.
  for (const Case& c : cases) {
    const CaptureRequest request{c.page, c.camera, c.microphone, c.screen};
    EXPECT_EQ(decideCapture(request, kOrigin), c.expected)
        << c.page << " camera=" << c.camera << " microphone=" << c.microphone << " screen=" << c.screen;
  }
}

// The device list depends only on the page's origin, and a page that cannot be parsed as an
// address is denied.
TEST(CapturePermission, DeviceListFollowsTheOrigin) {
  EXPECT_EQ(decideDeviceList("brunora://localhost/index.html", kOrigin), CaptureVerdict::Allow);
  EXPECT_EQ(decideDeviceList("https://example.com/", kOrigin), CaptureVerdict::Deny);
  EXPECT_EQ(decideDeviceList("not an address", kOrigin), CaptureVerdict::Deny);
}

}  // namespace
}  // namespace brunora

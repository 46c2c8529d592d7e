// USB printing through the real libusb against fake devices: umockdev's
// preload library (LD_PRELOAD=libumockdev-preload.so.0) serves sysfs and
// usbfs from a testbed, and each device answers its usbfs ioctls here.
#include <gtest/gtest.h>

#include <algorithm>

#include "fake_usb_device.hpp"
#include "usb_printing.hpp"

namespace brunora::usb {
namespace {

using fake::DeviceSetup;
using fake::FakeUsbDevice;

// Each test gets its own umockdev testbed, and its fake devices are kept alive in devices_ until
// TearDown, so that the libusb layer can find them while the test runs.
class LibusbLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The testbed is created only after this check passes, so a skipped test leaves testbed_ null,
    // and TearDown tests for that before unreferencing it.
    const char* preload = g_getenv("LD_PRELOAD");
    if (preload == nullptr || std::string(preload).find("libumockdev-preload") == std::string::npos) {
      GTEST_SKIP() << "run with LD_PRELOAD=libumockdev-preload.so.0";
    }
    testbed_ = umockdev_testbed_new();
  }
  void TearDown() override {
    // The devices are destroyed before the testbed they were added to is released.
    devices_.clear();
    if (testbed_ != nullptr) g_object_unref(testbed_);
  }
  FakeUsbDevice& add(DeviceSetup setup) {
    devices_.push_back(std::make_unique<FakeUsbDevice>(testbed_, std::move(setup)));
    EXPECT_TRUE(devices_.back()->attached());
    return *devices_.back();
  }

  UMockdevTestbed* testbed_ = nullptr;
  std::vector<std::unique_ptr<FakeUsbDevice>> devices_;
  std::unique_ptr<UsbLayer> layer_ = makeLibusbLayer();
};

// Gives an empty string when printRaw returns normally and the UsbError text when it throws one;
// exceptions of any other type are not caught here.
std::string rejection(UsbLayer& layer, std::uint16_t vendor, std::uint16_t product, const std::vector<std::uint8_t>& data) {
  try {
    printRaw(layer, vendor, product, data);
  } catch (const UsbError& failure) {
    return failure.what();
  }
  return "";
}

TEST_F(LibusbLayerTest, ListsEveryDeviceWithItsNames) {
  // The expected list shows the padding trimmed from a product name, a vendor name joined to the
  // product name with one space, and the French fallback name for a device with neither name.
  add({"1-1", 2, 0x0416, 0x5011, std::nullopt, "  Thermal 80mm  "});
  add({"1-2", 3, 0x04b8, 0x0202, "EPSON", "TM-T20II"});
  add({"1-3", 4, 0x046d, 0xc31c, std::nullopt, std::nullopt});
  auto printers = listPrinters(*layer_);
  // The listing order is not fixed, so it is sorted by vendor id: 0x0416, 0x046d and 0x04b8 are
  // 1046, 1133 and 1208.
  std::sort(printers.begin(), printers.end(),
            [](const auto& a, const auto& b) { return a["vendor_id"] < b["vendor_id"]; });
  EXPECT_EQ(printers, nlohmann::json::parse(R"([
    {"vendor_id":1046,"product_id":20497,"name":"Thermal 80mm"},
    {"vendor_id":1133,"product_id":49948,"name":"Périphérique USB inconnu"},
    {"vendor_id":1208,"product_id":514,"name":"EPSON TM-T20II"}])"));
}

TEST_F(LibusbLayerTest, TicketLeavesAsOneTransferOnTheBulkOutEndpoint) {
  FakeUsbDevice& other = add({"1-1", 2, 0x1111, 0x2222, std::nullopt, "Clavier"});
  FakeUsbDevice& printer = add({"1-2", 3, 0x0416, 0x5011, std::nullopt, "Thermal 80mm"});
  std::vector<std::uint8_t> ticket(100);
  // The unsigned value wraps before the cast, so the ticket holds a zero byte (i = 85 gives 255 -
  // 255) and then continues from 253 (i = 86).
  for (std::size_t i = 0; i < ticket.size(); ++i) ticket[i] = static_cast<std::uint8_t>(0xFF - i * 3);
  EXPECT_EQ(rejection(*layer_, 0x0416, 0x5011, ticket), "");
  const auto transfers = printer.transfers();
  ASSERT_EQ(transfers.size(), 1u);
  // One transfer holding the whole 100-byte ticket, sent to endpoint 0x02 after claiming interface
  // 0, while the other device receives nothing.
  EXPECT_EQ(transfers[0].endpoint, 0x02);
  EXPECT_EQ(transfers[0].bytes, ticket);
  EXPECT_EQ(printer.claims(), std::vector<unsigned>{0});
  EXPECT_TRUE(other.transfers().empty());
}

TEST_F(LibusbLayerTest, FailuresCarryTheTexts) {
  // EBUSY is given to this device's setup, and the test expects the system's text for that error
  // to come back unchanged as the rejection.
  add({"1-1", 2, 0x0416, 0x5011, std::nullopt, "Thermal 80mm", EBUSY});
  EXPECT_EQ(rejection(*layer_, 0x0416, 0x5011, {0x1B, 0x40}), "Resource busy");
  // No device has product 0x5099, so the layer's own not-found text is expected instead.
  EXPECT_EQ(rejection(*layer_, 0x0416, 0x5099, {0x1B, 0x40}), "Imprimante USB introuvable — vérifiez le branchement");
}

}  // namespace
}  // namespace brunora::usb

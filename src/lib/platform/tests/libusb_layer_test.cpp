// USB printing through the real libusb against fake devices: umockdev's
// preload library (LD_PRELOAD=libumockdev-preload.so.0) serves sysfs and
// usbfs from a testbed, and each device answers its usbfs ioctls here.
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <deque>
#include <mutex>

#include "usb_printing.hpp"

namespace brunora::usb {
namespace {

struct DeviceSetup {
  std::string sysName;  // e.g. "1-1"
  int devnum = 2;
  std::uint16_t vendor = 0x0416;
  std::uint16_t product = 0x5011;
  std::optional<std::string> manufacturer;  // none: the device stalls the request
  std::optional<std::string> productName;   // none: no string at all
  int claimErrno = 0;
};

struct Transfer {
  std::uint8_t endpoint;
  std::vector<std::uint8_t> bytes;
};

// A printer with a bulk IN (0x81) and a bulk OUT (0x02) endpoint of 64-byte packets.
class FakeUsbDevice {
 public:
  FakeUsbDevice(UMockdevTestbed* testbed, DeviceSetup setup) : setup_(std::move(setup)) {
    char devnode[64];
    std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/001/%03d", setup_.devnum);
    devnode_ = devnode;
    std::string hex;
    for (std::uint8_t byte : deviceDescriptor()) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", byte);
      hex += pair;
    }
    char description[2048];
    std::snprintf(description, sizeof description,
                  "P: /devices/usb1/%s\nN: bus/usb/001/%03d\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                  "E: DEVNAME=%s\nE: BUSNUM=001\nE: DEVNUM=%03d\nA: busnum=1\\n\nA: devnum=%d\\n\n"
                  "A: speed=480\\n\nA: bConfigurationValue=1\\n\nA: bNumConfigurations=1\\n\n"
                  "A: idVendor=%04x\\n\nA: idProduct=%04x\\n\nH: descriptors=%s\n",
                  setup_.sysName.c_str(), setup_.devnum, devnode, setup_.devnum, setup_.devnum, setup_.vendor,
                  setup_.product, hex.c_str());
    GError* error = nullptr;
    added_ = umockdev_testbed_add_from_string(testbed, description, &error);
    if (error != nullptr) g_error_free(error);
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&FakeUsbDevice::onIoctl), this);
    attached_ = added_ && umockdev_testbed_attach_ioctl(testbed, devnode, handler_, &error);
    if (error != nullptr) g_error_free(error);
  }
  ~FakeUsbDevice() { g_object_unref(handler_); }

  bool attached() const { return attached_; }
  std::vector<Transfer> transfers() {
    std::lock_guard lock(mutex_);
    return transfers_;
  }
  std::vector<unsigned> claims() {
    std::lock_guard lock(mutex_);
    return claims_;
  }

 private:
  std::vector<std::uint8_t> deviceDescriptor() const {
    std::vector<std::uint8_t> d = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                                   static_cast<std::uint8_t>(setup_.vendor & 0xFF),
                                   static_cast<std::uint8_t>(setup_.vendor >> 8),
                                   static_cast<std::uint8_t>(setup_.product & 0xFF),
                                   static_cast<std::uint8_t>(setup_.product >> 8),
                                   0x00, 0x01,
                                   1,  // iManufacturer: asked even when the device has none
                                   static_cast<std::uint8_t>(setup_.productName ? 2 : 0), 0, 1};
    const std::vector<std::uint8_t> configuration = {
        9, 2, 32, 0, 1, 1, 0, 0x80, 50,   // configuration 1, one interface
        9, 4, 0, 0, 2, 7, 1, 2, 0,        // interface 0: printer class, two endpoints
        7, 5, 0x81, 2, 64, 0, 0,          // bulk IN
        7, 5, 0x02, 2, 64, 0, 0};         // bulk OUT
    d.insert(d.end(), configuration.begin(), configuration.end());
    return d;
  }

  // The string descriptor with this index, none when the device stalls.
  std::optional<std::vector<std::uint8_t>> stringDescriptor(std::uint8_t index) const {
    if (index == 0) return std::vector<std::uint8_t>{4, 3, 0x09, 0x04};
    const std::optional<std::string>& text = index == 1 ? setup_.manufacturer : setup_.productName;
    if (!text) return std::nullopt;
    std::vector<std::uint8_t> d = {static_cast<std::uint8_t>(2 + 2 * text->size()), 3};
    for (char c : *text) d.insert(d.end(), {static_cast<std::uint8_t>(c), 0});
    return d;
  }

  void submit(UMockdevIoctlData* urbData) {
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    UMockdevIoctlData* buffer = nullptr;
    if (urb->buffer_length > 0) {
      buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                           static_cast<gsize>(urb->buffer_length), nullptr);
    }
    urb->status = 0;
    urb->actual_length = 0;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && buffer != nullptr && urb->buffer_length >= 8) {
      const std::uint8_t* setup = buffer->data;
      const int wanted = setup[6] | (setup[7] << 8);
      if (setup[0] == 0x80 && setup[1] == 6 && setup[3] == 3) {
        const auto descriptor = stringDescriptor(setup[2]);
        if (descriptor) {
          const int length = std::min<int>({wanted, static_cast<int>(descriptor->size()), urb->buffer_length - 8});
          std::copy_n(descriptor->begin(), length, buffer->data + 8);
          urb->actual_length = length;
        } else {
          urb->status = -EPIPE;
        }
      } else {
        urb->status = -EPIPE;
      }
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && (urb->endpoint & 0x80) == 0) {
      std::lock_guard lock(mutex_);
      transfers_.push_back({urb->endpoint, buffer != nullptr ? std::vector<std::uint8_t>(buffer->data, buffer->data + urb->buffer_length)
                                                             : std::vector<std::uint8_t>{}});
      urb->actual_length = urb->buffer_length;
    } else {
      urb->status = -EPIPE;
    }
    std::lock_guard lock(mutex_);
    pending_.push_back(urbData);
  }

  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto* self = static_cast<FakeUsbDevice*>(data);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    if (request == USBDEVFS_GET_CAPABILITIES) {
      UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
      *reinterpret_cast<std::uint32_t*>(caps->data) = 0;
      umockdev_ioctl_client_complete(client, 0, 0);
    } else if (request == USBDEVFS_CLAIMINTERFACE) {
      UMockdevIoctlData* number = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned), nullptr);
      std::lock_guard lock(self->mutex_);
      self->claims_.push_back(*reinterpret_cast<unsigned*>(number->data));
      if (self->setup_.claimErrno != 0) {
        umockdev_ioctl_client_complete(client, -1, self->setup_.claimErrno);
      } else {
        umockdev_ioctl_client_complete(client, 0, 0);
      }
    } else if (request == USBDEVFS_RELEASEINTERFACE || request == USBDEVFS_DISCARDURB) {
      umockdev_ioctl_client_complete(client, 0, 0);
    } else if (request == USBDEVFS_SUBMITURB) {
      UMockdevIoctlData* urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
      self->submit(static_cast<UMockdevIoctlData*>(g_object_ref(urb)));
      umockdev_ioctl_client_complete(client, 0, 0);
    } else if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
      UMockdevIoctlData* urb = nullptr;
      {
        std::lock_guard lock(self->mutex_);
        if (!self->pending_.empty()) {
          urb = self->pending_.front();
          self->pending_.pop_front();
        }
      }
      if (urb == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
      } else {
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        umockdev_ioctl_data_set_ptr(pointer, 0, urb);
        g_object_unref(urb);
        umockdev_ioctl_client_complete(client, 0, 0);
      }
    } else {
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
    return TRUE;
  }

  DeviceSetup setup_;
  std::string devnode_;
  bool added_ = false;
  UMockdevIoctlBase* handler_ = nullptr;
  bool attached_ = false;
  std::mutex mutex_;
  std::vector<Transfer> transfers_;
  std::vector<unsigned> claims_;
  std::deque<UMockdevIoctlData*> pending_;
};

class LibusbLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* preload = g_getenv("LD_PRELOAD");
    if (preload == nullptr || std::string(preload).find("libumockdev-preload") == std::string::npos) {
      GTEST_SKIP() << "run with LD_PRELOAD=libumockdev-preload.so.0";
    }
    testbed_ = umockdev_testbed_new();
  }
  void TearDown() override {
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

std::string rejection(UsbLayer& layer, std::uint16_t vendor, std::uint16_t product, const std::vector<std::uint8_t>& data) {
  try {
    printRaw(layer, vendor, product, data);
  } catch (const UsbError& failure) {
    return failure.what();
  }
  return "";
}

TEST_F(LibusbLayerTest, ListsEveryDeviceWithItsNames) {
  add({"1-1", 2, 0x0416, 0x5011, std::nullopt, "  Thermal 80mm  "});
  add({"1-2", 3, 0x04b8, 0x0202, "EPSON", "TM-T20II"});
  add({"1-3", 4, 0x046d, 0xc31c, std::nullopt, std::nullopt});
  auto printers = listPrinters(*layer_);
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
  for (std::size_t i = 0; i < ticket.size(); ++i) ticket[i] = static_cast<std::uint8_t>(0xFF - i * 3);
  EXPECT_EQ(rejection(*layer_, 0x0416, 0x5011, ticket), "");
  const auto transfers = printer.transfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].endpoint, 0x02);
  EXPECT_EQ(transfers[0].bytes, ticket);
  EXPECT_EQ(printer.claims(), std::vector<unsigned>{0});
  EXPECT_TRUE(other.transfers().empty());
}

TEST_F(LibusbLayerTest, FailuresCarryTheTexts) {
  add({"1-1", 2, 0x0416, 0x5011, std::nullopt, "Thermal 80mm", EBUSY});
  EXPECT_EQ(rejection(*layer_, 0x0416, 0x5011, {0x1B, 0x40}), "Resource busy");
  EXPECT_EQ(rejection(*layer_, 0x0416, 0x5099, {0x1B, 0x40}), "Imprimante USB introuvable — vérifiez le branchement");
}

}  // namespace
}  // namespace brunora::usb

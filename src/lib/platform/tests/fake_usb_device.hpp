// A fake USB receipt printer for umockdev's testbed: its sysfs entry and
// descriptors, and the usbfs ioctls that libusb sends it, answered here. Used by
// the libusb layer's tests and by the window tests' fake printer process.
#pragma once

#include <sys/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brunora::usb::fake {

struct DeviceSetup {
  // The device's sysfs name under /devices/usb1.
  std::string sysName;  // e.g. "1-1"
  int devnum = 2;
  std::uint16_t vendor = 0x0416;
  std::uint16_t product = 0x5011;
  // Index 1 is always advertised, so with no manufacturer the control request for it fails with a
  // stall.
  std::optional<std::string> manufacturer;  // none: the device stalls the request
  std::optional<std::string> productName;   // none: no string at all
  // A non-zero value makes every claim fail with that errno; the claim is still recorded.
  int claimErrno = 0;
};

struct Transfer {
  std::uint8_t endpoint;
  std::vector<std::uint8_t> bytes;
};

// A printer with a bulk IN (0x81) and a bulk OUT (0x02) endpoint of 64-byte packets.
class FakeUsbDevice {
 public:
  // Registers a sysfs entry for bus 1 with this devnum, whose descriptors attribute holds the
  // device and configuration descriptors as hex, then attaches an ioctl handler to its device
  // node. Failures are only visible through attached().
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
    // The handler is attached only when the device was added; an error from either step is
    // dropped, leaving attached_ false.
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
    // Standard 18-byte USB device descriptor: USB 2.0, class given per interface, 64-byte control
    // packets, vendor and product little-endian, device release 1.00, manufacturer string 1,
    // product string 2 only when a product name is set, no serial, one configuration.
    std::vector<std::uint8_t> d = {18, 1, 0x00, 0x02, 0, 0, 0, 64,
                                   static_cast<std::uint8_t>(setup_.vendor & 0xFF),
                                   static_cast<std::uint8_t>(setup_.vendor >> 8),
                                   static_cast<std::uint8_t>(setup_.product & 0xFF),
                                   static_cast<std::uint8_t>(setup_.product >> 8),
                                   0x00, 0x01,
                                   1,  // iManufacturer: asked even when the device has none
                                   static_cast<std::uint8_t>(setup_.productName ? 2 : 0), 0, 1};
    // Total length 32 = 9 + 9 + 7 + 7. Self-powered flag clear, 100 mA. Interface class 7
    // (printer), subclass 1, protocol 2 (bidirectional). Each endpoint is bulk (type 2) with
    // 64-byte packets.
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
    // Index 0 is the language list, with the single language 0x0409 (US English).
    if (index == 0) return std::vector<std::uint8_t>{4, 3, 0x09, 0x04};
    // Any index other than 1 answers with the product name.
    const std::optional<std::string>& text = index == 1 ? setup_.manufacturer : setup_.productName;
    if (!text) return std::nullopt;
    // Example: "AB" gives {6, 3, 'A', 0, 'B', 0}, ASCII widened to UTF-16LE; longer text would not
    // fit the one-byte length.
    std::vector<std::uint8_t> d = {static_cast<std::uint8_t>(2 + 2 * text->size()), 3};
    for (char c : *text) d.insert(d.end(), {static_cast<std::uint8_t>(c), 0});
    return d;
  }

  // Fills in the URB's result at submit time and queues it for a later reap; the data buffer is
  // only resolved when it has a length.
  void submit(UMockdevIoctlData* urbData) {
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData->data);
    UMockdevIoctlData* buffer = nullptr;
    if (urb->buffer_length > 0) {
      buffer = umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                           static_cast<gsize>(urb->buffer_length), nullptr);
    }
    urb->status = 0;
    urb->actual_length = 0;
    // A control transfer's buffer starts with the 8-byte setup packet, and data for IN requests
    // goes after it.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && buffer != nullptr && urb->buffer_length >= 8) {
      const std::uint8_t* setup = buffer->data;
      const int wanted = setup[6] | (setup[7] << 8);
      // Only GET_DESCRIPTOR (request 6, device-to-host standard, 0x80) for a string descriptor
      // (type 3 in the high byte of wValue) is answered; every other control request stalls with
      // -EPIPE.
      if (setup[0] == 0x80 && setup[1] == 6 && setup[3] == 3) {
        const auto descriptor = stringDescriptor(setup[2]);
        if (descriptor) {
          // The copy is limited by wLength, by the descriptor and by the room after the setup
          // packet; e.g. wLength 255 with a 6-byte descriptor copies 6.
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
    // Every submitted URB, stalled or not, is queued so the next reap hands it back in submit
    // order.
    std::lock_guard lock(mutex_);
    pending_.push_back(urbData);
  }

  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
    auto* self = static_cast<FakeUsbDevice*>(data);
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    // Answers with no capability bits set.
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
      // The extra reference keeps the URB data alive in pending_ until it is reaped.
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
        // EAGAIN signals to the reaper that nothing has completed yet.
        umockdev_ioctl_client_complete(client, -1, EAGAIN);
      } else {
        UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
        // Writes the URB's address into the caller's pointer, then drops the reference taken at
        // submit.
        umockdev_ioctl_data_set_ptr(pointer, 0, urb);
        g_object_unref(urb);
        umockdev_ioctl_client_complete(client, 0, 0);
      }
    } else {
      // Any other usbfs request fails with ENOTTY.
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
    // TRUE marks every request as handled here, including the failed ones.
    return TRUE;
  }

  DeviceSetup setup_;
  std::string devnode_;
  bool added_ = false;
  UMockdevIoctlBase* handler_ = nullptr;
  bool attached_ = false;
  // Guards transfers_, claims_ and pending_, so the accessors can be called while the handler
  // appends to them.
  std::mutex mutex_;
  std::vector<Transfer> transfers_;
  std::vector<unsigned> claims_;
  // URBs submitted but not yet reaped, oldest first, each holding one reference.
  std::deque<UMockdevIoctlData*> pending_;
};

}  // namespace brunora::usb::fake

// The USB layer over libusb-1.0; failures carry libusb's own texts.
#include <algorithm>

#include <libusb.h>
#include <glib.h>

#include "usb_layer.hpp"

namespace brunora::usb {
namespace {

// Turns a negative libusb code into a UsbError carrying libusb's text for it.
[[noreturn]] void raiseUsb(int code) { throw UsbError(libusb_strerror(code)); }

// One libusb session, set up on construction and ended on destruction. Devices and handles hold it
// through shared pointers, so it outlives them all.
struct Context {
  libusb_context* context = nullptr;
  Context() {
    const int result = libusb_init(&context);
    if (result < 0) raiseUsb(result);
  }
  ~Context() { libusb_exit(context); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

// An open device, shared by what was opened through it so that it closes last.
struct DeviceHandle {
  DeviceHandle(std::shared_ptr<Context> owner, libusb_device_handle* opened)
      : context(std::move(owner)), handle(opened) {}
  // The destructor body closes the handle before the context member is released, so the session
  // still exists while the handle closes.
  ~DeviceHandle() { libusb_close(handle); }
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  std::shared_ptr<Context> context;
  libusb_device_handle* handle;
};

// Index 0 means the device has no such string. The descriptor's first byte is its length and its
// second its type, and the text from byte 2 on is UTF-16 with the low byte first.
std::optional<std::string> stringDescriptor(libusb_device_handle* handle, std::uint8_t index,
                                            std::uint16_t language) {
  if (index == 0) return std::nullopt;
  unsigned char buffer[255];
  const int length = libusb_get_string_descriptor(handle, index, language, buffer, sizeof buffer);
  if (length < 2 || buffer[1] != LIBUSB_DT_STRING) return std::nullopt;
  // The byte count read and the declared length are both honoured; with both at 10, bytes 2 to 9
  // give four code units, and an odd last byte is dropped.
  const int size = std::min<int>(length, buffer[0]);
  std::u16string text;
  for (int i = 2; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
  gchar* narrow = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()),
                                  static_cast<glong>(text.size()), nullptr, nullptr, nullptr);
  // UTF-16 that does not convert gives no string rather than an error.
  if (narrow == nullptr) return std::nullopt;
  std::string result(narrow);
  g_free(narrow);
  return result;
}

class LibusbEndpoint final : public BulkOutEndpoint {
 public:
  LibusbEndpoint(std::shared_ptr<DeviceHandle> device, std::uint8_t address)
      : device_(std::move(device)), address_(address) {}

  void transfer(std::span<const std::uint8_t> bytes) override {
    int sent = 0;
    // No time-out: the call returns when the printer has taken the transfer.
    const int result = libusb_bulk_transfer(device_->handle, address_, const_cast<std::uint8_t*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &sent, 0);
    if (result < 0) raiseUsb(result);
    // A transfer that took fewer bytes than given is reported as an I/O error, so a success means
    // the whole buffer went out.
    if (static_cast<std::size_t>(sent) != bytes.size()) raiseUsb(LIBUSB_ERROR_IO);
  }

 private:
  // Shared with the device's other holders, so the handle stays open while this endpoint exists.
  std::shared_ptr<DeviceHandle> device_;
  std::uint8_t address_;
};

class LibusbInterface final : public ClaimedInterface {
 public:
  LibusbInterface(std::shared_ptr<DeviceHandle> device, std::uint8_t number)
      : device_(std::move(device)), number_(number) {}
  // Only the interface is released here; the handle itself closes when its last holder goes.
  ~LibusbInterface() override { libusb_release_interface(device_->handle, number_); }

  std::unique_ptr<BulkOutEndpoint> openBulkOut(std::uint8_t address) override {
    return std::make_unique<LibusbEndpoint>(device_, address);
  }

 private:
  std::shared_ptr<DeviceHandle> device_;
  std::uint8_t number_;
};

class LibusbOpenDevice final : public OpenDevice {
 public:
  explicit LibusbOpenDevice(std::shared_ptr<DeviceHandle> device) : device_(std::move(device)) {}

  // Flattens every alternate setting of every interface into one list, keeping the interface
  // number in each.
  Configuration activeConfiguration() override {
    libusb_config_descriptor* descriptor = nullptr;
    const int result = libusb_get_active_config_descriptor(libusb_get_device(device_->handle), &descriptor);
    if (result < 0) raiseUsb(result);
    Configuration configuration;
    for (int i = 0; i < descriptor->bNumInterfaces; ++i) {
      const libusb_interface& interface = descriptor->interface[i];
      for (int a = 0; a < interface.num_altsetting; ++a) {
        const libusb_interface_descriptor& alt = interface.altsetting[a];
        AltSetting setting{alt.bInterfaceNumber, alt.bAlternateSetting, {}};
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
          const libusb_endpoint_descriptor& endpoint = alt.endpoint[e];
          // The transfer type is in the low two bits of bmAttributes and the packet size in the
          // low 11 bits of wMaxPacketSize; 0x1200 gives 512.
          setting.endpoints.push_back(Endpoint{endpoint.bEndpointAddress,
                                               static_cast<TransferType>(endpoint.bmAttributes & 0x03),
                                               static_cast<std::uint16_t>(endpoint.wMaxPacketSize & 0x07FF)});
        }
        configuration.altSettings.push_back(std::move(setting));
      }
    }
    libusb_free_config_descriptor(descriptor);
    return configuration;
  }

  // A claim that fails throws; the returned object releases the interface when destroyed.
  std::unique_ptr<ClaimedInterface> claimInterface(std::uint8_t number) override {
    const int result = libusb_claim_interface(device_->handle, number);
    if (result < 0) raiseUsb(result);
    return std::make_unique<LibusbInterface>(device_, number);
  }

 private:
  std::shared_ptr<DeviceHandle> device_;
};

class LibusbDevice final : public Device {
 public:
  LibusbDevice(std::shared_ptr<Context> context, libusb_device* device)
      : context_(std::move(context)), device_(libusb_ref_device(device)) {
    // The descriptor is zeroed first, so the ids read as 0 if reading it fails.
    libusb_device_descriptor descriptor{};
    libusb_get_device_descriptor(device_, &descriptor);
    vendorId_ = descriptor.idVendor;
    productId_ = descriptor.idProduct;
    manufacturerIndex_ = descriptor.iManufacturer;
    productIndex_ = descriptor.iProduct;
  }
  ~LibusbDevice() override { libusb_unref_device(device_); }

  std::uint16_t vendorId() const override { return vendorId_; }
  std::uint16_t productId() const override { return productId_; }
  std::optional<std::string> manufacturer() const override { return strings().manufacturer; }
  std::optional<std::string> product() const override { return strings().product; }

  // Each open makes its own handle, which keeps the session alive for as long as anything opened
  // through it exists.
  std::unique_ptr<OpenDevice> open() override {
    libusb_device_handle* handle = nullptr;
    const int result = libusb_open(device_, &handle);
    if (result < 0) raiseUsb(result);
    return std::make_unique<LibusbOpenDevice>(std::make_shared<DeviceHandle>(context_, handle));
  }

 private:
  struct Strings {
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
  };

  // Read on first use only: finding a printer by its ids opens no other device.
  // The strings need the device open; a device that cannot be opened has none.
  const Strings& strings() const {
    if (strings_) return *strings_;
    // The empty entry is stored first, so a device that cannot be opened is not tried again.
    strings_.emplace();
    if (manufacturerIndex_ == 0 && productIndex_ == 0) return *strings_;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(device_, &handle) < 0) return *strings_;
    unsigned char languages[255];
    // String descriptor 0 lists language ids; at least 4 bytes hold one id, and the first id is
    // used for both strings.
    const int length = libusb_get_string_descriptor(handle, 0, 0, languages, sizeof languages);
    if (length >= 4) {
      const auto language = static_cast<std::uint16_t>(languages[2] | (languages[3] << 8));
      strings_->manufacturer = stringDescriptor(handle, manufacturerIndex_, language);
      strings_->product = stringDescriptor(handle, productIndex_, language);
    }
    libusb_close(handle);
    return *strings_;
  }

  std::shared_ptr<Context> context_;
  libusb_device* device_;
  std::uint16_t vendorId_ = 0;
  std::uint16_t productId_ = 0;
  std::uint8_t manufacturerIndex_ = 0;
  std::uint8_t productIndex_ = 0;
  // Filled on first use from the const accessors.
  mutable std::optional<Strings> strings_;
};

class LibusbLayer final : public UsbLayer {
 public:
  // Each call starts a fresh session that the returned devices share, so it ends with the last of
  // them.
  std::vector<std::unique_ptr<Device>> listDevices() override {
    auto context = std::make_shared<Context>();
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context->context, &list);
    if (count < 0) raiseUsb(static_cast<int>(count));
    std::vector<std::unique_ptr<Device>> devices;
    for (ssize_t i = 0; i < count; ++i) devices.push_back(std::make_unique<LibusbDevice>(context, list[i]));
    // Freeing with unreferencing drops only the list's references; each LibusbDevice keeps its
    // own.
    libusb_free_device_list(list, 1);
    return devices;
  }
};

}  // namespace

std::unique_ptr<UsbLayer> makeLibusbLayer() { return std::make_unique<LibusbLayer>(); }

}  // namespace brunora::usb

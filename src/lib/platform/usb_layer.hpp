// The USB access layer as the host uses it: list the devices, open one, read
// its active configuration, claim an interface, open a bulk OUT endpoint and
// send transfers to it. Every operation blocks; each failure is a UsbError
// whose text is the layer's own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace brunora::usb {

class UsbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TransferType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct Endpoint {
  std::uint8_t address = 0;  // bit 7 set: IN
  TransferType type = TransferType::Control;
  std::uint16_t maxPacketSize = 0;
};

// One alternate setting of an interface, with its endpoints in descriptor order.
struct AltSetting {
  std::uint8_t interfaceNumber = 0;
  std::uint8_t alternateSetting = 0;
  std::vector<Endpoint> endpoints;
};

// Every interface's alternate settings, in descriptor order.
struct Configuration {
  std::vector<AltSetting> altSettings;
};

class BulkOutEndpoint {
 public:
  virtual ~BulkOutEndpoint() = default;
  // One bulk transfer, waited for until it completes.
  virtual void transfer(std::span<const std::uint8_t> bytes) = 0;
};

class ClaimedInterface {
 public:
  virtual ~ClaimedInterface() = default;  // releases the interface
  virtual std::unique_ptr<BulkOutEndpoint> openBulkOut(std::uint8_t address) = 0;
};

class OpenDevice {
 public:
  virtual ~OpenDevice() = default;  // closes the device
  virtual Configuration activeConfiguration() = 0;
  virtual std::unique_ptr<ClaimedInterface> claimInterface(std::uint8_t number) = 0;
};

class Device {
 public:
  virtual ~Device() = default;
  virtual std::uint16_t vendorId() const = 0;
  virtual std::uint16_t productId() const = 0;
  virtual std::optional<std::string> manufacturer() const = 0;
  virtual std::optional<std::string> product() const = 0;
  virtual std::unique_ptr<OpenDevice> open() = 0;
};

class UsbLayer {
 public:
  virtual ~UsbLayer() = default;
  // Every device present, in the layer's order.
  virtual std::vector<std::unique_ptr<Device>> listDevices() = 0;
};

// The layer over libusb-1.0. Each listing works in a libusb context of its
// own, so that calls from several threads share nothing.
std::unique_ptr<UsbLayer> makeLibusbLayer();

}  // namespace brunora::usb

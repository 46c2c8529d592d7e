// Raw printing to a USB receipt printer through its first bulk OUT endpoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "usb_layer.hpp"

namespace brunora::usb {

// The display name of a device from its manufacturer and product strings.
std::string displayName(const std::optional<std::string>& manufacturer,
                        const std::optional<std::string>& product);

// {"vendor_id", "product_id", "name"} of one device.
nlohmann::json usbPrinterInfoFromDevice(const Device& device);

// Answers [{"vendor_id", "product_id", "name"}] in the layer's order. Throws UsbError.
nlohmann::json listPrinters(UsbLayer& layer);

// Sends `data` to the first device with both ids. Throws UsbError with the
// layer's text, or with the till's own text when there is no such device or
// no bulk OUT endpoint.
void printRaw(UsbLayer& layer, std::uint16_t vendorId, std::uint16_t productId,
              const std::vector<std::uint8_t>& data);

// The writer's buffer for a ticket: max(size, 64) rounded up to whole packets.
std::size_t writerBufferSize(std::size_t dataSize, std::uint16_t maxPacketSize);

// Gathers bytes and sends them in transfers of a full buffer; flush() sends
// what remains. One transfer at a time.
class BufferedWriter {
 public:
  BufferedWriter(BulkOutEndpoint& endpoint, std::size_t capacity);
  void write(std::span<const std::uint8_t> bytes);
  void flush();

 private:
  BulkOutEndpoint& endpoint_;
  std::size_t capacity_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace brunora::usb

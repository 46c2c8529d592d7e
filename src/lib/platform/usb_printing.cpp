/*
 * Lists USB devices as JSON records and sends raw bytes to one of them. displayName and
 * usbPrinterInfoFromDevice turn each device the UsbLayer returns into {vendor_id, product_id,
 * name}. printRaw picks a device by both ids and opens it. It then claims the interface of the
 * first alternate setting that holds a bulk OUT endpoint. It streams the data through a
 * BufferedWriter sized by writerBufferSize, so a whole ticket normally leaves in one transfer.
 */
#include "usb_printing.hpp"

#include <algorithm>

#include <glib.h>

namespace brunora::usb {
namespace {

// Floor for writerBufferSize before rounding to packets: a 3-byte ticket still asks for 64 bytes,
// which a 512-byte-packet endpoint then rounds up to 512.
constexpr std::size_t kMinimumBuffer = 64;

// The code points with the Unicode White_Space property.
bool isWhiteSpace(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string trimmed(const std::optional<std::string>& text) {
  if (!text || !g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) return {};
  const char* begin = text->data();
  const char* end = begin + text->size();
  while (begin < end && isWhiteSpace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // Steps back one code point at a time so a multi-byte character is never split, stopping at the
  // first non-space from the end.
  while (end > begin) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (last == nullptr || !isWhiteSpace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

bool isBulkOut(const Endpoint& endpoint) {
  // Bit 7 of a USB endpoint address is the direction bit and is set for IN, so a clear bit means
  // host-to-device.
  return endpoint.type == TransferType::Bulk && (endpoint.address & 0x80) == 0;
}

}  // namespace

// Both trimmed strings are joined with a space when both survive trimming; otherwise whichever is
// left is used, and a fixed French text stands in when neither is.
std::string displayName(const std::optional<std::string>& manufacturer,
                        const std::optional<std::string>& product) {
  const std::string m = trimmed(manufacturer);
  const std::string p = trimmed(product);
  if (!m.empty() && !p.empty()) return m + " " + p;
  if (!p.empty()) return p;
  if (!m.empty()) return m;
  return "Périphérique USB inconnu";
}

nlohmann::json usbPrinterInfoFromDevice(const Device& device) {
  nlohmann::json info = nlohmann::json::object();
  info["vendor_id"] = device.vendorId();
  info["product_id"] = device.productId();
  info["name"] = displayName(device.manufacturer(), device.product());
  return info;
}

// One record per device the layer returns, in its order; no devices give an empty array.
nlohmann::json listPrinters(UsbLayer& layer) {
  nlohmann::json printers = nlohmann::json::array();
  for (const auto& device : layer.listDevices()) printers.push_back(usbPrinterInfoFromDevice(*device));
  return printers;
}

// Example: 100 bytes with 64-byte packets give wanted 100, then (100+63)/64 = 2 packets, so a
// buffer of 128. The result is never below dataSize, so printRaw's whole ticket fits in one
// buffer.
std::size_t writerBufferSize(std::size_t dataSize, std::uint16_t maxPacketSize) {
  const std::size_t wanted = std::max(dataSize, kMinimumBuffer);
  // A bulk endpoint always has packets; one that reports none gets the plain size.
  if (maxPacketSize == 0) return wanted;
  const std::size_t packets = std::max<std::size_t>(1, (wanted + maxPacketSize - 1) / maxPacketSize);
  return packets * maxPacketSize;
}

BufferedWriter::BufferedWriter(BulkOutEndpoint& endpoint, std::size_t capacity)
    : endpoint_(endpoint), capacity_(std::max<std::size_t>(capacity, 1)) {
  buffer_.reserve(capacity_);
}

// Fills the buffer and sends it each time it is exactly full. For example, capacity 128 with 300
// bytes sends 128, then 128, and leaves 44 for flush.
void BufferedWriter::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t room = capacity_ - buffer_.size();
    const std::size_t taken = std::min(room, bytes.size());
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
    bytes = bytes.subspan(taken);
    if (buffer_.size() == capacity_) flush();
  }
}

// An empty buffer sends nothing, so a flush right after write sent a full last block makes no
// zero-length transfer.
void BufferedWriter::flush() {
  if (buffer_.empty()) return;
  endpoint_.transfer(buffer_);
  buffer_.clear();
}

void printRaw(UsbLayer& layer, std::uint16_t vendorId, std::uint16_t productId,
              const std::vector<std::uint8_t>& data) {
  auto devices = layer.listDevices();
  const auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& device) {
    return device->vendorId() == vendorId && device->productId() == productId;
  });
  // Only the first device with both ids is used.
  if (found == devices.end()) throw UsbError("Imprimante USB introuvable — vérifiez le branchement");

  auto device = (*found)->open();
  const Configuration configuration = device->activeConfiguration();
  const AltSetting* setting = nullptr;
  const Endpoint* endpoint = nullptr;
  // Alternate settings are searched in the configuration's order, and the first with a bulk OUT
  // endpoint wins. setting points into configuration, which lives until the function returns.
  for (const auto& alt : configuration.altSettings) {
    const auto out = std::find_if(alt.endpoints.begin(), alt.endpoints.end(), isBulkOut);
    if (out != alt.endpoints.end()) {
      setting = &alt;
      endpoint = &*out;
      break;
    }
  }
  if (endpoint == nullptr) throw UsbError("Aucun endpoint bulk OUT trouvé sur cette imprimante");

  // claimed, out and writer are locals, so they are destroyed in reverse order on return or on a
  // throw.
  auto claimed = device->claimInterface(setting->interfaceNumber);
  auto out = claimed->openBulkOut(endpoint->address);
  BufferedWriter writer(*out, writerBufferSize(data.size(), endpoint->maxPacketSize));
  writer.write(data);
  // The buffer is at least the data's size, so write sends early only when the data fills it
  // exactly; otherwise this single flush carries the whole ticket, and empty data sends nothing.
  writer.flush();
}

}  // namespace brunora::usb

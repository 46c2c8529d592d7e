// The work behind the host's printer and media commands.
//
// The command table decodes and checks every argument, then hands the call to
// one of these operations. Each operation either returns normally or throws
// CommandFailure whose text is sent to the page as the rejection, unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brunora {

using Bytes = std::vector<std::uint8_t>;

// A command's own failure: `what()` is the exact text the page receives.
class CommandFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandWork {
 public:
  virtual ~CommandWork() = default;

  // Spooler printing. Run on the event-loop thread.
  // Answers an array of {"name": ...} in the spooler's order.
  virtual nlohmann::json listWindowsPrinters() = 0;
  virtual void windowsPrintRaw(const std::string& printerName, const Bytes& data) = 0;

  // USB printing. Called from a worker thread of the blocking pool; several may
  // run at once, so implementations keep no shared mutable state.
  // Answers an array of {"vendor_id", "product_id", "name"} in enumeration order.
  virtual nlohmann::json listUsbPrinters() = 0;
  virtual void usbPrintRaw(std::uint16_t vendorId, std::uint16_t productId, const Bytes& data) = 0;

  // Media control. Run on the event-loop thread; never throw.
  // pauseMedia answers ["was_playing"] or [].
  virtual nlohmann::json pauseMedia() = 0;
  virtual void resumeMedia(const std::vector<std::string>& apps) = 0;
};

// The work of this machine (CUPS, libusb, MPRIS). Defined by the platform library.
std::unique_ptr<CommandWork> makePlatformWork();

}  // namespace brunora

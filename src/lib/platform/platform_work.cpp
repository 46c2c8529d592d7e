// The host's printer and media commands on this machine: the spooler over
// CUPS, USB over libusb and media over MPRIS.
#include "platform_work.hpp"

#include "cups_spooler.hpp"
#include "spooler_printing.hpp"
#include "usb_printing.hpp"

namespace brunora {

// Each layer is owned from here on; the media system goes straight into MediaControl, which keeps
// the paused player between pauseMedia and resumeMedia.
PlatformWork::PlatformWork(std::unique_ptr<spooler::Spooler> spooler, std::unique_ptr<usb::UsbLayer> usb,
                           std::unique_ptr<media::MediaSystem> media)
    : spooler_(std::move(spooler)), usb_(std::move(usb)), media_(std::move(media)) {}

// The spooler layer is whatever was injected, CUPS in makePlatformWork, even though the command
// keeps the Windows name.
nlohmann::json PlatformWork::listWindowsPrinters() { return listSpoolerPrinters(*spooler_); }

void PlatformWork::windowsPrintRaw(const std::string& printerName, const Bytes& data) {
  printRawToSpooler(*spooler_, printerName, data);
}

// UsbError becomes CommandFailure, keeping the original text, so callers of CommandWork handle a
// single failure type; other exceptions pass through unchanged.
nlohmann::json PlatformWork::listUsbPrinters() {
  try {
    return usb::listPrinters(*usb_);
  } catch (const usb::UsbError& failure) {
    throw CommandFailure(failure.what());
  }
}

void PlatformWork::usbPrintRaw(std::uint16_t vendorId, std::uint16_t productId, const Bytes& data) {
  try {
    usb::printRaw(*usb_, vendorId, productId, data);
  } catch (const usb::UsbError& failure) {
    throw CommandFailure(failure.what());
  }
}

// Answers ["was_playing"] when a player was paused, otherwise [].
nlohmann::json PlatformWork::pauseMedia() { return media_.pause(); }

void PlatformWork::resumeMedia(const std::vector<std::string>& apps) { media_.resume(apps); }

// Wires the real layers: CUPS for the spooler, libusb for USB and the session bus for media.
std::unique_ptr<CommandWork> makePlatformWork() {
  return std::make_unique<PlatformWork>(std::make_unique<spooler::CupsSpooler>(), usb::makeLibusbLayer(),
                                        media::makeMprisMediaSystem());
}

}  // namespace brunora

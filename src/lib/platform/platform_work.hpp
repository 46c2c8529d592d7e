// CommandWork over the three platform layers.
#pragma once

#include <memory>

#include "command_work.hpp"
#include "media.hpp"
#include "spooler.hpp"
#include "usb_layer.hpp"

namespace brunora {

// Forwards each CommandWork command to one of its three layers.
class PlatformWork final : public CommandWork {
 public:
  PlatformWork(std::unique_ptr<spooler::Spooler> spooler, std::unique_ptr<usb::UsbLayer> usb,
               std::unique_ptr<media::MediaSystem> media);

  nlohmann::json listWindowsPrinters() override;
  void windowsPrintRaw(const std::string& printerName, const Bytes& data) override;
  nlohmann::json listUsbPrinters() override;
  void usbPrintRaw(std::uint16_t vendorId, std::uint16_t productId, const Bytes& data) override;
  nlohmann::json pauseMedia() override;
  void resumeMedia(const std::vector<std::string>& apps) override;

 private:
  std::unique_ptr<spooler::Spooler> spooler_;
  std::unique_ptr<usb::UsbLayer> usb_;
  // Held by value because it carries state: resumeMedia can only restart a player that pauseMedia
  // on this same object paused.
  media::MediaControl media_;
};

}  // namespace brunora

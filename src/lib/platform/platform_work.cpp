// Placeholder platform work until the real layers are wired in.
#include "command_work.hpp"

namespace brunora {
namespace {
class UnavailableWork final : public CommandWork {
 public:
  nlohmann::json listWindowsPrinters() override { return nlohmann::json::array(); }
  void windowsPrintRaw(const std::string&, const Bytes&) override {
    throw CommandFailure("Impression indisponible sur ce poste");
  }
  nlohmann::json listUsbPrinters() override { return nlohmann::json::array(); }
  void usbPrintRaw(std::uint16_t, std::uint16_t, const Bytes&) override {
    throw CommandFailure("Impression indisponible sur ce poste");
  }
  nlohmann::json pauseMedia() override { return nlohmann::json::array(); }
  void resumeMedia(const std::vector<std::string>&) override {}
};
}  // namespace

std::unique_ptr<CommandWork> makePlatformWork() { return std::make_unique<UnavailableWork>(); }
}  // namespace brunora

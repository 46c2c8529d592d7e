// A CommandWork that records what reached it.
#pragma once

#include <mutex>

#include "command_work.hpp"

namespace brunora::testing {

class FakeWork final : public CommandWork {
 public:
  // Every call is logged by name through `touch` before the fake answers.
  nlohmann::json listWindowsPrinters() override {
    touch("listWindowsPrinters");
    return nlohmann::json::array({{{"name", "Caisse"}}});
  }
  void windowsPrintRaw(const std::string& printerName, const Bytes& data) override {
    touch("windowsPrintRaw");
    std::lock_guard lock(mutex);
    lastPrinter = printerName;
    lastData = data;
    // The printer and data are stored before the throw, so a test can check what reached the fake
    // even for the failing name `Absente`.
    if (printerName == "Absente") throw CommandFailure("Imprimante introuvable");
  }
  nlohmann::json listUsbPrinters() override {
    touch("listUsbPrinters");
    nlohmann::ordered_json record;
    record["vendor_id"] = 0x0416;
    record["product_id"] = 0x5011;
    record["name"] = "Thermal 80mm";
    // The record is built as `ordered_json` to set its key order, then dumped and reparsed into
    // `nlohmann::json`, which keeps its keys sorted instead.
    return nlohmann::json::parse(nlohmann::ordered_json::array({record}).dump());
  }
  void usbPrintRaw(std::uint16_t vendorId, std::uint16_t productId, const Bytes& data) override {
    touch("usbPrintRaw");
    std::lock_guard lock(mutex);
    lastVendor = vendorId;
    lastProduct = productId;
    lastData = data;
  }
  nlohmann::json pauseMedia() override {
    touch("pauseMedia");
    return nlohmann::json::array({"was_playing"});
  }
  void resumeMedia(const std::vector<std::string>& apps) override {
    touch("resumeMedia");
    std::lock_guard lock(mutex);
    lastApps = apps;
  }

  // Returns a copy taken under the lock, so the caller may read it while calls continue on other
  // threads.
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex);
    return calls_;
  }

  // The mutex is public so a test can lock it while reading the last fields. `touch` takes and
  // releases it before each method locks it again, so it is never held twice.
  std::mutex mutex;
  std::string lastPrinter;
  Bytes lastData;
  std::uint16_t lastVendor = 0, lastProduct = 0;
  std::vector<std::string> lastApps;

 private:
  void touch(const char* name) {
    std::lock_guard lock(mutex);
    calls_.push_back(name);
  }
  std::vector<std::string> calls_;
};

}  // namespace brunora::testing

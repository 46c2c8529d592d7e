// The spooler layer over CUPS: the queues are the CUPS destinations and a
// document is a raw CUPS job. Failures carry the matching Win32 error numbers.
#pragma once

#include "spooler.hpp"

namespace brunora::spooler {

class CupsSpooler final : public Spooler {
 public:
  bool enumPrinters(std::uint32_t flags, const char16_t* serverName, std::uint32_t level,
                    std::byte* buffer, std::uint32_t size, std::uint32_t* needed,
                    std::uint32_t* returned) override;
  bool openPrinter(const char16_t* printerName, Handle* handle, const void* defaults) override;
  std::uint32_t startDocPrinter(Handle handle, std::uint32_t level, const DocInfo1* info) override;
  bool startPagePrinter(Handle handle) override;
  bool writePrinter(Handle handle, const void* bytes, std::uint32_t count,
                    std::uint32_t* written) override;
  bool endPagePrinter(Handle handle) override;
  bool endDocPrinter(Handle handle) override;
  bool closePrinter(Handle handle) override;
  std::uint32_t lastError() override;
  std::optional<std::string> messageFor(std::uint32_t hresult) override;
};

}  // namespace brunora::spooler

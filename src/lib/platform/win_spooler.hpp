// The spooler layer on the Windows print spooler itself (winspool). Compiled
// only for Windows; the tests build it with mingw-w64 and run it under wine.
#pragma once

#include "spooler.hpp"

namespace brunora::spooler {

class WinSpooler final : public Spooler {
 public:
  bool enumPrinters(std::uint32_t flags, const char16_t* serverName, std::uint32_t level,
                    std::byte* buffer, std::uint32_t size, std::uint32_t* needed,
                    std::uint32_t* returned) override;
  bool openPrinter(const char16_t* printerName, Handle* handle, const void* defaults) override;
  std::uint32_t startDocPrinter(Handle handle, std::uint32_t level, const DocInfo1* info) override;
  bool startPagePrinter(Handle handle) override;
  // Writes until every byte is taken: the spooler may accept a write in parts.
  bool writePrinter(Handle handle, const void* bytes, std::uint32_t count,
                    std::uint32_t* written) override;
  bool endPagePrinter(Handle handle) override;
  bool endDocPrinter(Handle handle) override;
  bool closePrinter(Handle handle) override;
  std::uint32_t lastError() override;
  std::optional<std::string> messageFor(std::uint32_t hresult) override;
};

}  // namespace brunora::spooler

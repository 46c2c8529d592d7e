// The print spooler as the host sees it: the handful of calls of the Windows
// spooler that the till uses, with their shapes (level-4 enumeration into a
// caller buffer, a handle per queue, level-1 document information, the
// thread's last error and the system's message table).
//
// The till's code is written against this interface only; CupsSpooler gives
// it on this machine and the tests give their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brunora::spooler {

using Handle = void*;

// Enumeration flags.
inline constexpr std::uint32_t kEnumLocal = 0x00000002;
inline constexpr std::uint32_t kEnumConnections = 0x00000004;

// One entry of a level-4 enumeration. The strings live in the same buffer,
// after the array of entries.
struct PrinterInfo4 {
  const char16_t* printerName;
  const char16_t* serverName;
  std::uint32_t attributes;
};

// Level-1 document information.
struct DocInfo1 {
  const char16_t* docName;
  const char16_t* outputFile;
  const char16_t* datatype;
};

// The Win32 error numbers the layers report.
namespace error {
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kNotReady = 21;
inline constexpr std::uint32_t kGenFailure = 31;
inline constexpr std::uint32_t kNotSupported = 50;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kInsufficientBuffer = 122;
inline constexpr std::uint32_t kInvalidLevel = 124;
inline constexpr std::uint32_t kBusy = 170;
inline constexpr std::uint32_t kServerUnavailable = 1722;
inline constexpr std::uint32_t kInvalidPrinterName = 1801;
inline constexpr std::uint32_t kInvalidDatatype = 1804;
inline constexpr std::uint32_t kNoStartDoc = 3003;
}  // namespace error

class Spooler {
 public:
  virtual ~Spooler() = default;

  // Fills `buffer` with `*returned` PrinterInfo4 entries and their strings.
  // When `size` is too small, fails with kInsufficientBuffer and sets
  // `*needed` to the size required.
  virtual bool enumPrinters(std::uint32_t flags, const char16_t* serverName, std::uint32_t level,
                            std::byte* buffer, std::uint32_t size, std::uint32_t* needed,
                            std::uint32_t* returned) = 0;
  virtual bool openPrinter(const char16_t* printerName, Handle* handle, const void* defaults) = 0;
  // Answers the job's id, 0 on failure.
  virtual std::uint32_t startDocPrinter(Handle handle, std::uint32_t level, const DocInfo1* info) = 0;
  virtual bool startPagePrinter(Handle handle) = 0;
  virtual bool writePrinter(Handle handle, const void* bytes, std::uint32_t count,
                            std::uint32_t* written) = 0;
  virtual bool endPagePrinter(Handle handle) = 0;
  virtual bool endDocPrinter(Handle handle) = 0;
  virtual bool closePrinter(Handle handle) = 0;

  // The calling thread's last error number.
  virtual std::uint32_t lastError() = 0;
  // The message table's text for an HRESULT, none when it has no entry.
  virtual std::optional<std::string> messageFor(std::uint32_t hresult) = 0;
};

// An error number as an HRESULT of the Win32 facility.
constexpr std::uint32_t hresultFromWin32(std::uint32_t error) {
  return error == 0 ? 0 : ((error & 0x0000FFFFu) | 0x80070000u);
}

// Lays `names` out as a level-4 enumeration answer (a missing name gives a
// null pointer). Answers false with `*needed` set when `size` is too small.
bool packPrinterInfo4(const std::vector<std::optional<std::u16string>>& names, std::byte* buffer,
                      std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned);

}  // namespace brunora::spooler

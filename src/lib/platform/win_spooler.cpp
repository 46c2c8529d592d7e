#include "win_spooler.hpp"

#include <windows.h>
#include <winspool.h>

#include <cstddef>

#include "utf16.hpp"

namespace brunora::spooler {

// The layer hands the spooler's own records through, so they must have the
// spooler's layout.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
static_assert(sizeof(PrinterInfo4) == sizeof(PRINTER_INFO_4W));
static_assert(offsetof(PrinterInfo4, printerName) == offsetof(PRINTER_INFO_4W, pPrinterName));
static_assert(offsetof(PrinterInfo4, serverName) == offsetof(PRINTER_INFO_4W, pServerName));
static_assert(offsetof(PrinterInfo4, attributes) == offsetof(PRINTER_INFO_4W, Attributes));

namespace {

// The thread's last error, taken right after the call that failed, so that
// nothing run in between (an allocation, a conversion) can change it.
thread_local DWORD lastErrorNumber = 0;

template <typename T>
T failed(T result) {
  lastErrorNumber = GetLastError();
  return result;
}

LPWSTR wide(const char16_t* text) { return reinterpret_cast<LPWSTR>(const_cast<char16_t*>(text)); }

}  // namespace

bool WinSpooler::enumPrinters(std::uint32_t flags, const char16_t* serverName, std::uint32_t level,
                              std::byte* buffer, std::uint32_t size, std::uint32_t* needed,
                              std::uint32_t* returned) {
  DWORD neededBytes = 0;
  DWORD count = 0;
  const BOOL ok = EnumPrintersW(flags, wide(serverName), level, reinterpret_cast<LPBYTE>(buffer), size,
                                &neededBytes, &count);
  if (!ok) lastErrorNumber = GetLastError();
  if (needed != nullptr) *needed = neededBytes;
  if (returned != nullptr) *returned = ok ? count : 0;
  return ok != FALSE;
}

bool WinSpooler::openPrinter(const char16_t* printerName, Handle* handle, const void* defaults) {
  HANDLE opened = nullptr;
  if (!OpenPrinterW(wide(printerName), &opened,
                    static_cast<LPPRINTER_DEFAULTSW>(const_cast<void*>(defaults)))) {
    if (handle != nullptr) *handle = nullptr;
    return failed(false);
  }
  *handle = opened;
  return true;
}

std::uint32_t WinSpooler::startDocPrinter(Handle handle, std::uint32_t level, const DocInfo1* info) {
  DOC_INFO_1W document{};
  if (info != nullptr) {
    document.pDocName = wide(info->docName);
    document.pOutputFile = wide(info->outputFile);
    document.pDatatype = wide(info->datatype);
  }
  const DWORD job = StartDocPrinterW(handle, level, info != nullptr ? reinterpret_cast<LPBYTE>(&document) : nullptr);
  return job != 0 ? job : failed(0u);
}

bool WinSpooler::startPagePrinter(Handle handle) { return StartPagePrinter(handle) || failed(false); }

bool WinSpooler::writePrinter(Handle handle, const void* bytes, std::uint32_t count, std::uint32_t* written) {
  if (written == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return failed(false);
  }
  *written = 0;
  // Nothing to write is a document with nothing in it, not a write.
  const auto* next = static_cast<const BYTE*>(bytes);
  while (*written < count) {
    DWORD taken = 0;
    if (!WritePrinter(handle, const_cast<BYTE*>(next), count - *written, &taken)) return failed(false);
    // A write that takes nothing would never end: the count tells the caller.
    if (taken == 0) break;
    *written += taken;
    next += taken;
  }
  return true;
}

bool WinSpooler::endPagePrinter(Handle handle) { return EndPagePrinter(handle) || failed(false); }

bool WinSpooler::endDocPrinter(Handle handle) { return EndDocPrinter(handle) || failed(false); }

bool WinSpooler::closePrinter(Handle handle) { return ClosePrinter(handle) || failed(false); }

std::uint32_t WinSpooler::lastError() { return lastErrorNumber; }

std::optional<std::string> WinSpooler::messageFor(std::uint32_t hresult) {
  // The message table holds the Win32 errors under their own numbers; an
  // HRESULT of the Win32 facility is looked up as itself first, then as its error.
  const DWORD ids[] = {hresult, (hresult & 0xFFFF0000u) == 0x80070000u ? (hresult & 0xFFFFu) : hresult};
  for (const DWORD id : ids) {
    for (const DWORD language : {DWORD{MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)}, DWORD{0}}) {
      LPWSTR text = nullptr;
      const DWORD length =
          FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                         nullptr, id, language, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
      if (length == 0 || text == nullptr) continue;
      std::optional<std::string> message = utf8FromUtf16(reinterpret_cast<const char16_t*>(text));
      LocalFree(text);
      if (message && !message->empty()) return message;
    }
  }
  return std::nullopt;
}

}  // namespace brunora::spooler

/*
 * Carries out the spooler commands through the Spooler interface, in the call order of the Windows
 * spooler. Listing asks once for the size and again to fill a buffer. Printing opens the queue,
 * starts a document and a page, writes the ticket in one call, then closes everything in reverse
 * order. Failures become CommandFailure, with the system text when there is one.
 */
#include "spooler_printing.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "utf16.hpp"

namespace brunora {
namespace {

// Enumerates both local queues and connected ones.
constexpr std::uint32_t kEnumFlags = spooler::kEnumLocal | spooler::kEnumConnections;

// The same characters isspace accepts in the C locale.
bool isTrailingSpace(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

// Example: last error 1801 becomes 0x80070709; a message "text\r\n" is trimmed to "text
// (0x80070709)". With no message the result is "0x80070709" alone.
std::string systemErrorText(spooler::Spooler& spooler) {
  const std::uint32_t code = spooler::hresultFromWin32(spooler.lastError());
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", code);
  std::string message = spooler.messageFor(code).value_or("");
  while (!message.empty() && isTrailingSpace(message.back())) message.pop_back();
  if (message.empty()) return hex;
  return message + " (" + hex + ")";
}

nlohmann::json listSpoolerPrinters(spooler::Spooler& spooler) {
  std::uint32_t needed = 0;
  std::uint32_t returned = 0;
  // Asks for the size; failing with "buffer too small" is the normal answer.
  spooler.enumPrinters(kEnumFlags, nullptr, 4, nullptr, 0, &needed, &returned);
  nlohmann::json printers = nlohmann::json::array();
  // A needed size of 0 covers both "no printers" and a first call that failed for another reason,
  // such as no server; either way the result is an empty list, without a second call.
  if (needed == 0) return printers;

  std::vector<std::byte> buffer(needed);
  returned = 0;
  if (!spooler.enumPrinters(kEnumFlags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
    throw CommandFailure("Impossible de lister les imprimantes Windows : " + systemErrorText(spooler));
  }
  const auto* entries = reinterpret_cast<const spooler::PrinterInfo4*>(buffer.data());
  for (std::uint32_t i = 0; i < returned; ++i) {
    // Entries with no name, a name that does not convert to UTF-8, or an empty name are skipped,
    // not reported.
    if (entries[i].printerName == nullptr) continue;
    auto name = utf8FromUtf16(entries[i].printerName);
    if (!name || name->empty()) continue;
    printers.push_back({{"name", *name}});
  }
  return printers;
}

void printRawToSpooler(spooler::Spooler& spooler, const std::string& printerName, const Bytes& data) {
  const std::u16string queue = utf16FromUtf8(printerName);
  spooler::Handle handle = nullptr;
  if (!spooler.openPrinter(queue.c_str(), &handle, nullptr)) {
    throw CommandFailure("Imprimante Windows introuvable ou inaccessible : " + systemErrorText(spooler));
  }

  const spooler::DocInfo1 document{u"Ticket ESC/POS", nullptr, u"RAW"};
  if (spooler.startDocPrinter(handle, 1, &document) == 0) {
    // Read before closePrinter, whose own outcome could replace the thread's last error.
    const std::uint32_t error = spooler.lastError();
    spooler.closePrinter(handle);
    throw CommandFailure("Impossible de démarrer le job d'impression (code " + std::to_string(error) + ")");
  }
  // Once the document has started, each failure ends it before closing, so no half-open job stays
  // in the queue.
  if (!spooler.startPagePrinter(handle)) {
    spooler.endDocPrinter(handle);
    spooler.closePrinter(handle);
    throw CommandFailure("Impossible de démarrer la page d'impression");
  }

  // One write of the whole ticket; a count that does not fit 32 bits cannot
  // match the size and is refused below.
  std::uint32_t written = 0;
  const bool wrote =
      spooler.writePrinter(handle, data.data(), static_cast<std::uint32_t>(data.size()), &written);
  // The page, the document and the queue are closed whatever the write gave, and their own results
  // are ignored; only the write decides success.
  spooler.endPagePrinter(handle);
  spooler.endDocPrinter(handle);
  spooler.closePrinter(handle);
  // A short write is refused as well as a failed one, after the cleanup above.
  if (!wrote || written != data.size()) {
    throw CommandFailure("Échec de l'envoi des données au spooler d'impression");
  }
}

}  // namespace brunora

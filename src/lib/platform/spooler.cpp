/*
 * Lays a list of optional printer names out in one caller buffer, shaped like a level-4
 * enumeration answer: first the array of entries, then the UTF-16 names with their terminators,
 * each entry pointing into that text. The size is always computed and reported before the buffer
 * is checked, so a caller can ask with a null buffer and call again with the size it was given.
 */
#include "spooler.hpp"

#include <cstring>

namespace brunora::spooler {

bool packPrinterInfo4(const std::vector<std::optional<std::u16string>>& names, std::byte* buffer,
                      std::uint32_t size, std::uint32_t* needed, std::uint32_t* returned) {
  // Example: names {u"AB", none} need 2 * sizeof(PrinterInfo4) plus (2 + 1) * 2 bytes; a missing
  // name takes an entry but no text.
  std::size_t total = names.size() * sizeof(PrinterInfo4);
  for (const auto& name : names) {
    if (name) total += (name->size() + 1) * sizeof(char16_t);
  }
  *needed = static_cast<std::uint32_t>(total);
  *returned = 0;
  // On failure *returned stays 0 and nothing is written.
  if (buffer == nullptr || size < total) return false;

  auto* entries = reinterpret_cast<PrinterInfo4*>(buffer);
  auto* text = reinterpret_cast<char16_t*>(buffer + names.size() * sizeof(PrinterInfo4));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A missing name leaves every field of its entry null or zero but still counts in *returned.
    entries[i] = PrinterInfo4{nullptr, nullptr, 0};
    if (!names[i]) continue;
    std::memcpy(text, names[i]->c_str(), (names[i]->size() + 1) * sizeof(char16_t));
    entries[i].printerName = text;
    text += names[i]->size() + 1;
  }
  *returned = static_cast<std::uint32_t>(names.size());
  return true;
}

}  // namespace brunora::spooler

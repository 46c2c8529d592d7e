// The interface documents packed into the executable.
//
// Every document is stored as one Brotli stream together with its plain size,
// so a lookup decodes it in a single call into a buffer of the exact size.
// Keys are absolute paths ("/index.html"); the slots are laid out by a minimal
// perfect hash computed when the table is generated, so a lookup costs one
// hash, one displacement read and one key comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brunora {

struct PackedEntry {
  std::string_view key;
  const std::uint8_t* compressed;
  std::size_t compressedSize;
  std::size_t plainSize;
};

// The raw layout, as the generated source defines it.
struct PackedTable {
  std::span<const PackedEntry> slots;          // slot i holds the key that hashes to i
  std::span<const std::uint32_t> displacements;  // one per bucket
  std::uint64_t seed = 0;
};

// Hash of a key under a seed; the generator and the lookup must agree on it.
std::uint64_t packedKeyHash(std::string_view key, std::uint64_t seed);

struct PerfectHashLayout {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;
  std::vector<std::size_t> slotOfKey;  // slotOfKey[i] = slot of keys[i]
};

// Lays out distinct keys into exactly keys.size() slots.
PerfectHashLayout buildPerfectHash(const std::vector<std::string>& keys);

class DocumentTable {
 public:
  explicit DocumentTable(PackedTable table) : table_(table) {}

  // The entry stored under `key`, or null.
  const PackedEntry* find(std::string_view key) const;

  // The plain bytes of the document, decoded anew; none when the key is absent
  // or its stream does not decode to exactly its recorded size.
  std::optional<std::string> get(std::string_view key) const;

  void forEach(const std::function<void(std::string_view key, const std::string& plain)>& visit) const;

  std::size_t size() const { return table_.slots.size(); }

 private:
  PackedTable table_;
};

// Decodes one Brotli stream whose plain size is known; none on any mismatch.
std::optional<std::string> decodeExact(const std::uint8_t* data, std::size_t size, std::size_t plainSize);

// The table generated from the interface build (defined by the generated source).
PackedTable packedDocumentTable();

}  // namespace brunora

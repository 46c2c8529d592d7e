/*
 * Builds and reads a table of Brotli-compressed documents addressed by a minimal perfect hash.
 * buildPerfectHash searches for a seed and per-bucket displacements that put n keys into n
 * distinct slots. DocumentTable::find repeats the same bucket and slot hashes, so both sides
 * depend on packedKeyHash. get and forEach decode through decodeExact, which insists on the
 * recorded plain size.
 */
#include "packed_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace brunora {

std::uint64_t packedKeyHash(std::string_view key, std::uint64_t seed) {
  // The seed is mixed into the starting state, and every byte is then folded in by xor and
  // multiply.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // Final avalanche so that nearby seeds give unrelated slots.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

namespace {
constexpr std::uint32_t kMaxDisplacement = 1u << 20;

std::size_t bucketOf(std::string_view key, std::uint64_t seed, std::size_t buckets) {
  return static_cast<std::size_t>(packedKeyHash(key, seed) % buckets);
}
std::size_t slotOf(std::string_view key, std::uint32_t displacement, std::size_t slots) {
  return static_cast<std::size_t>(packedKeyHash(key, displacement) % slots);
}

// Buckets are placed largest first, while most slots are still free. If keys fall into buckets of
// sizes 2, 1 and 0, the pair goes first, and the empty bucket ends the loop with its displacement
// left at 0.
bool tryLayout(const std::vector<std::string>& keys, std::uint64_t seed, PerfectHashLayout& out) {
  const std::size_t n = keys.size();
  std::vector<std::vector<std::size_t>> buckets(n);
  for (std::size_t i = 0; i < n; ++i) buckets[bucketOf(keys[i], seed, n)].push_back(i);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });
  std::vector<bool> taken(n, false);
  out.seed = seed;
  out.displacements.assign(n, 0);
  out.slotOfKey.assign(n, 0);
  std::vector<std::size_t> trial;
  for (std::size_t b : order) {
    if (buckets[b].empty()) break;
    bool placed = false;
    // The smallest displacement from 1 whose slots are all free and distinct wins; a bucket with
    // none below kMaxDisplacement makes the seed fail.
    for (std::uint32_t d = 1; d < kMaxDisplacement && !placed; ++d) {
      trial.clear();
      bool ok = true;
      for (std::size_t k : buckets[b]) {
        std::size_t s = slotOf(keys[k], d, n);
        if (taken[s] || std::find(trial.begin(), trial.end(), s) != trial.end()) {
          ok = false;
          break;
        }
        trial.push_back(s);
      }
      if (!ok) continue;
      for (std::size_t j = 0; j < trial.size(); ++j) {
        taken[trial[j]] = true;
        out.slotOfKey[buckets[b][j]] = trial[j];
      }
      out.displacements[b] = d;
      placed = true;
    }
    if (!placed) return false;
  }
  return true;
}
}  // namespace

PerfectHashLayout buildPerfectHash(const std::vector<std::string>& keys) {
  std::vector<std::string> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  // Equal keys share a bucket and a slot under every seed, so no layout could exist for them.
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    throw std::invalid_argument("duplicate key in packed table");
  PerfectHashLayout layout;
  // An empty key list succeeds at seed 1 with empty vectors.
  for (std::uint64_t seed = 1; seed < 1000; ++seed)
    if (tryLayout(keys, seed, layout)) return layout;
  throw std::runtime_error("no perfect hash found for the packed table");
}

const PackedEntry* DocumentTable::find(std::string_view key) const {
  const std::size_t n = table_.slots.size();
  if (n == 0 || table_.displacements.size() != n) return nullptr;
  const std::uint32_t d = table_.displacements[bucketOf(key, table_.seed, n)];
  const PackedEntry& entry = table_.slots[slotOf(key, d, n)];
  // An absent key still lands on some slot, so this comparison is what rejects it.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::string> decodeExact(const std::uint8_t* data, std::size_t size, std::size_t plainSize) {
  std::string plain(plainSize, '\0');
  // The decoder wants somewhere to write even for an empty document.
  std::uint8_t spare = 0;
  std::uint8_t* out = plainSize ? reinterpret_cast<std::uint8_t*>(plain.data()) : &spare;
  // decoded passes in the buffer's capacity and comes back as the bytes written, so a stream of
  // any other plain length is refused.
  std::size_t decoded = plainSize;
  if (BrotliDecoderDecompress(size, data, &decoded, out) != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  if (decoded != plainSize) return std::nullopt;
  return plain;
}

std::optional<std::string> DocumentTable::get(std::string_view key) const {
  const PackedEntry* entry = find(key);
  if (!entry) return std::nullopt;
  return decodeExact(entry->compressed, entry->compressedSize, entry->plainSize);
}

void DocumentTable::forEach(
    const std::function<void(std::string_view key, const std::string& plain)>& visit) const {
  // Entries come in slot order, and one that fails to decode is skipped.
  for (const PackedEntry& entry : table_.slots)
    if (auto plain = decodeExact(entry.compressed, entry.compressedSize, entry.plainSize)) visit(entry.key, *plain);
}

}  // namespace brunora

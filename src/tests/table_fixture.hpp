// Builds a packed-document table at run time, the way the generator does.
#pragma once

#include <brotli/encode.h>

#include <string>
#include <utility>
#include <vector>

#include "packed_table.hpp"

namespace brunora::testing {

inline std::string brotli(const std::string& plain, int quality = 5) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size()) + 16;
  std::string out(size, '\0');
  BrotliEncoderCompress(quality, quality >= 10 ? BROTLI_MAX_WINDOW_BITS : BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

struct FixtureDocument {
  std::string key;
  std::string plain;
  bool damaged = false;  // stream cut short, so it cannot decode
};

class TableFixture {
 public:
  explicit TableFixture(std::vector<FixtureDocument> documents, int quality = 5) : documents_(std::move(documents)) {
    std::vector<std::string> keys;
    for (const auto& d : documents_) keys.push_back(d.key);
    layout_ = buildPerfectHash(keys);
    compressed_.resize(documents_.size());
    slots_.resize(documents_.size());
    for (std::size_t i = 0; i < documents_.size(); ++i) {
      compressed_[i] = brotli(documents_[i].plain, quality);
      if (documents_[i].damaged) compressed_[i].resize(compressed_[i].size() / 2);
      slots_[layout_.slotOfKey[i]] = PackedEntry{documents_[i].key,
                                                 reinterpret_cast<const std::uint8_t*>(compressed_[i].data()),
                                                 compressed_[i].size(), documents_[i].plain.size()};
    }
  }
  PackedTable table() const { return PackedTable{slots_, layout_.displacements, layout_.seed}; }

 private:
  std::vector<FixtureDocument> documents_;
  std::vector<std::string> compressed_;
  std::vector<PackedEntry> slots_;
  PerfectHashLayout layout_;
};

}  // namespace brunora::testing

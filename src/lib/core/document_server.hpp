// Answers the web view's requests for documents of the host's origin.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "packed_table.hpp"

namespace brunora {

struct DocumentResponse {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::string body;
};

class DocumentServer {
 public:
  // `origin` is the window's origin, sent back in Access-Control-Allow-Origin.
  DocumentServer(const DocumentTable& table, std::string origin) : table_(table), origin_(std::move(origin)) {}

  // `address` is the whole requested address ("brunora://localhost/a/b?x#y").
  DocumentResponse serve(std::string_view address) const;

 private:
  const DocumentTable& table_;
  std::string origin_;
};

// The requested path after cutting query, fragment and origin, dropping one
// trailing "/" and decoding escapes; "index.html" for the bare origin,
// otherwise without its leading "/".
std::string requestedPath(std::string_view address);

// A path in key form: a leading "/" and "/" between components ("\" also separates).
std::string toKeyForm(std::string_view path);

// Whether a document key names a build output whose name carries its content hash
// ("/assets/TillScreen-ByH4Afjb.js"): such a document never changes under that name.
bool isContentHashedKey(std::string_view key);

// Cache-Control of the documents: hashed chunks, fonts and images are kept for good and
// fetched once per run at most; everything else (the entry document, the icon, and every
// fallback to the entry document) is asked for anew.
inline constexpr std::string_view kImmutableCaching = "public, max-age=31536000, immutable";
inline constexpr std::string_view kRevalidatedCaching = "no-cache";

}  // namespace brunora

/*
 * Serves embedded documents to the web view. An address is reduced to a path, normalised to a
 * table key, looked up with fallbacks, and answered with a content type, an allow-origin header
 * and a caching policy. Only a found key under /assets/ whose stem ends with a build hash gets the
 * immutable policy; the not-found answer is revalidated.
 */
#include "document_server.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "content_type.hpp"
#include "text.hpp"

namespace brunora {

std::string requestedPath(std::string_view address) {
  if (const std::size_t cut = address.find_first_of("?#"); cut != std::string_view::npos)
    address = address.substr(0, cut);
  if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    const std::size_t pathStart = address.find('/', scheme + 3);
    address = pathStart == std::string_view::npos ? std::string_view{} : address.substr(pathStart);
  }
  if (endsWith(address, "/")) address.remove_suffix(1);
  std::string path = toValidUtf8(percentDecode(address));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::string toKeyForm(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The loop runs while start <= size, so the last component counts even without a trailing
  // separator. Empty and "." parts are dropped: "a//./b\c" gives "/a/b/c".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

namespace {
// A hash of the build: "-" then 8 characters of [A-Za-z0-9_-] (which may hold a "-" themselves),
// or "-" then a longer run of [A-Za-z0-9_]. A plain lower-case word is a name, not a hash.
bool endsWithHash(std::string_view stem) {
  const auto isHashChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  const auto looksLikeWord = [](std::string_view part) {
    for (char c : part)
      if (!std::islower(static_cast<unsigned char>(c)) && c != '-') return false;
    return true;
  };
  constexpr std::size_t kShort = 8;
  // Short form: exactly 8 hash characters after a "-". "TillScreen-ByH4Afjb" qualifies, while an
  // all-lower-case tail reads as a word and does not.
  if (stem.size() > kShort && stem[stem.size() - kShort - 1] == '-') {
    const std::string_view hash = stem.substr(stem.size() - kShort);
    if (std::all_of(hash.begin(), hash.end(), isHashChar) && !looksLikeWord(hash)) return true;
  }
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos) return false;
  const std::string_view hash = stem.substr(dash + 1);
  return hash.size() > kShort && std::all_of(hash.begin(), hash.end(), isHashChar) && !looksLikeWord(hash);
}
}  // namespace

bool isContentHashedKey(std::string_view key) {
  constexpr std::string_view folder = "/assets/";
  if (!key.starts_with(folder)) return false;
  const std::string_view name = key.substr(folder.size());
  // The stem is cut at the first dot, and any name inside a subfolder of /assets/ never qualifies.
  const std::size_t dot = name.find('.');
  if (name.find('/') != std::string_view::npos || dot == std::string_view::npos) return false;
  return endsWithHash(name.substr(0, dot));
}

DocumentResponse DocumentServer::serve(std::string_view address) const {
  const std::string path = requestedPath(address);
  std::optional<std::string> body;
  std::string key;
  // Fallback order is the path, path plus .html, the path's index.html, then the root index.html,
  // so unknown routes get the entry document; key keeps the last candidate tried.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    key = toKeyForm(candidate);
    body = table_.get(key);
    if (body) break;
  }
  DocumentResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", origin_);
  if (!body) {
    response.status = 500;
    response.contentType = "text/plain";
    response.body = "asset not found: " + path;
  } else {
    response.status = 200;
    response.contentType = contentTypeFor(path, *body);
    response.body = endsWith(key, ".html") ? toValidUtf8(*body) : std::move(*body);
  }
  response.headers.emplace_back("Content-Type", response.contentType);
  const bool immutable = response.status == 200 && isContentHashedKey(key);
  response.headers.emplace_back("Cache-Control", immutable ? kImmutableCaching : kRevalidatedCaching);
  return response;
}

}  // namespace brunora

#include "document_server.hpp"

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

DocumentResponse DocumentServer::serve(std::string_view address) const {
  const std::string path = requestedPath(address);
  std::optional<std::string> body;
  std::string key;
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
  return response;
}

}  // namespace brunora

// Content type of a served document: by its leading signature first, then by
// the extension of the requested path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brunora {

// The type recognised from the leading bytes, if any.
std::optional<std::string> sniffContentType(std::string_view bytes);

// The type for a requested path and the document's plain bytes.
std::string contentTypeFor(std::string_view path, std::string_view bytes);

}  // namespace brunora

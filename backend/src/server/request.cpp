/*
 * Parses the parts of a request that arrive as text: header lookups, the query string and
 * multipart/form-data bodies. parseQuery and parseMultipart build the multimaps that Request reads
 * as params and files; both keep duplicate names. The lookups on Request answer an entry or an
 * empty value instead of failing. parseMultipart answers nothing at all for a malformed form
 * rather than part of it.
 */
#include "server/request.hpp"

#include <strings.h>

#include <vector>

#include "server/body.hpp"

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
  // strcasecmp gives the ordering that lets the headers map find "content-type" under
  // "Content-Type".
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::get_header_value(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool Request::is_multipart_form_data() const {
  // Lowered and compared as a prefix, so parameters such as "; boundary=..." after the type do not
  // matter.
  std::string type = lower(get_header_value("Content-Type"));
  return type.rfind("multipart/form-data", 0) == 0;
}

const FormPart& Request::get_file_value(const std::string& name) const {
  // One shared empty part stands in for a missing name, so the reference returned stays valid.
  static const FormPart none;
  auto it = files.find(name);
  return it == files.end() ? none : it->second;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Form encoding: '+' is a blank, so a literal plus arrives as %2B.
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() + 0 && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The value of a parameter of a header ("boundary", "name"), unquoted; none when absent.
std::optional<std::string> parameterOf(std::string_view header, std::string_view name) {
  // Parameters start after the first ';', so the media type itself is never taken for one.
  size_t at = header.find(';');
  while (at != std::string_view::npos) {
    size_t next = header.find(';', at + 1);
    std::string part = trim(std::string(header.substr(at + 1, next == std::string_view::npos ? next : next - at - 1)));
    size_t eq = part.find('=');
    // Names compare without case, so the name passed must already be lower case.
    if (eq != std::string::npos && lower(trim(part.substr(0, eq))) == name) {
      std::string value = trim(part.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"') {
        // A quoted value may hold ';': it ends at its closing quote.
        size_t from = header.find('"', at) + 1, to = header.find('"', from);
        if (to == std::string_view::npos) return std::nullopt;
        return std::string(header.substr(from, to - from));
      }
      return value;
    }
    at = next;
  }
  return std::nullopt;
}

}  // namespace

std::multimap<std::string, std::string> parseQuery(std::string_view query) {
  std::multimap<std::string, std::string> out;
  while (!query.empty()) {
    size_t amp = query.find('&');
    // substr with npos takes the rest, so the last pair needs no '&'.
    std::string_view pair = query.substr(0, amp);
    // Empty pairs, as in "a=1&&b=2", are skipped.
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      out.emplace(decodeComponent(pair.substr(0, eq)),
                  eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::optional<std::multimap<std::string, FormPart>> parseMultipart(const std::string& contentType,
                                                                   std::string_view body) {
  auto boundary = parameterOf(contentType, "boundary");
  // Only a boundary of 1 to 70 characters is taken.
  if (!boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  // The first delimiter may be preceded by a preamble; every later one follows a line end.
  size_t at = body.rfind(delimiter, 0) == 0 ? 0 : body.find("\r\n" + delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  // Steps past the CRLF, so at points at the delimiter itself.
  if (at != 0) at += 2;
  std::multimap<std::string, FormPart> parts;
  for (;;) {
    at += delimiter.size();
    // After the closing delimiter, anything left in the body is ignored.
    if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
    // Blanks may follow a delimiter before its line end.
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    // Searched from at - 2, so a part with no header lines, whose blank line follows the
    // delimiter's CRLF at once, is found too; it then fails the name check below.
    size_t headEnd = body.find("\r\n\r\n", at - 2);
    if (headEnd == std::string_view::npos) return std::nullopt;
    FormPart part;
    bool named = false;
    // Walks each header line up to the CRLF that ends the last one; a line without ':' refuses the
    // whole form.
    for (size_t line = at; line < headEnd + 2;) {
      size_t eol = body.find("\r\n", line);
      std::string_view text = body.substr(line, eol - line);
      size_t colon = text.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      std::string name = lower(trim(std::string(text.substr(0, colon))));
      std::string value = trim(std::string(text.substr(colon + 1)));
      if (name == "content-disposition") {
        if (lower(trim(value.substr(0, value.find(';')))) != "form-data") return std::nullopt;
        auto n = parameterOf(value, "name");
        if (!n) return std::nullopt;
        part.name = *n;
        part.filename = parameterOf(value, "filename").value_or("");
        named = true;
      } else if (name == "content-type") {
        // Headers other than these two are ignored; a repeated one replaces the earlier value.
        part.content_type = value;
      }
      line = eol + 2;
    }
    if (!named) return std::nullopt;
    size_t dataFrom = headEnd + 4;
    // The content ends at the CRLF before the next delimiter; that CRLF belongs to the delimiter,
    // not to the data.
    size_t dataEnd = body.find("\r\n" + delimiter, dataFrom);
    if (dataEnd == std::string_view::npos) return std::nullopt;
    part.content.assign(body.substr(dataFrom, dataEnd - dataFrom));
    // The name is copied first because part is moved into the map in the same call, and the order
    // in which arguments are evaluated is unspecified.
    std::string name = part.name;
    parts.emplace(std::move(name), std::move(part));
    // Leaves at on the next delimiter for the next pass.
    at = dataEnd + 2;
  }
}

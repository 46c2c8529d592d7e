/*
 * Turns handler results and refusals into response text. The refusal helpers throw ApiError with a
 * fixed status. wrap and wrapDumped put a payload under a "result" or "data" key, or leave it
 * bare: the first works on a Json value, the second on text already dumped. dumpJson walks the
 * Json tree itself and hands to nlohmann only the strings that need escaping and the
 * floating-point numbers. asciiJson and putAsciiString share codePointAt with plainText, so all
 * three agree on which UTF-8 bytes form a character.
 */
#include "server/reply.hpp"

#include <cmath>

#include "server/messages.hpp"

void bad(const std::string& msg) { throw ApiError(400, msg); }
void unauthorized(const std::string& msg) { throw ApiError(401, msg); }
void forbidden(const std::string& msg) { throw ApiError(403, msg); }
// The record name leads the message: notFound("Produit") answers 404 with "Produit introuvable".
void notFound(const std::string& record) { throw ApiError(404, record + " introuvable"); }
void conflict(const std::string& msg) { throw ApiError(409, msg); }
void tooLarge() { throw ApiError(413, msg::kTooLarge); }
void throttled() { throw ApiError(429, msg::kThrottled); }

Json wrap(Env env, Json payload) {
  switch (env) {
    case Env::Body: return payload;
    // Built key by key: a brace list would copy the whole payload, as its elements are const.
    case Env::Result: {
      Json out = Json::object();
      out["result"] = std::move(payload);
      return out;
    }
    case Env::Data: {
      Json out = Json::object();
      out["data"] = std::move(payload);
      return out;
    }
  }
  // Reached only for an Env value outside its three enumerators; the payload then goes out bare,
  // as with Body.
  return payload;
}

namespace {

// The code point of the well-formed UTF-8 sequence at p (length n, past its lead byte), or -1.
long codePointAt(const unsigned char* p, const unsigned char* end, size_t& n) {
  unsigned char c = *p;
  // lo and hi bound the first continuation byte only. They narrow from 80..BF where a lead allows
  // a shorter or too large form: E0 needs A0 or more, ED at most 9F, F0 at least 90, F4 at most
  // 8F.
  unsigned char lo = 0x80, hi = 0xBF;
  long cp;
  // C0 and C1 are left out, as they could only start an overlong two-byte form.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  // The sequence needs n bytes after its lead; one cut short by the end of the text is refused
  // rather than read past end.
  if (static_cast<size_t>(end - p) <= n) return -1;
  for (size_t k = 1; k <= n; ++k) {
    unsigned char b = p[k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return -1;
    // Each continuation byte adds six bits: "é" as C3 A9 starts from 0x03 and gives (0x03 << 6) |
    // 0x29 = 0xE9.
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

// Whether `s` goes out as it is between quotes: well-formed UTF-8 with no quote, backslash or control character.
bool plainText(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return false;
      ++p;
      continue;
    }
    // The well-formed sequences only: no overlong form, no surrogate, nothing past U+10FFFF.
    size_t n = 0;
    if (codePointAt(p, end, n) < 0) return false;
    // Skips the lead byte and its n continuation bytes.
    p += n + 1;
  }
  return true;
}

void writeString(std::string& out, const std::string& s) {
  if (!plainText(s)) {
    // A string with anything to escape, or a bad byte, is written by nlohmann with the same
    // replace handler, so the text matches a full dump.
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  // Plain strings are copied between quotes with no per-character work.
  out += '"';
  out += s;
  out += '"';
}

// The same text as nlohmann's dump(-1, ' ', false, replace), written without its per-character escaping for the
// plain strings an answer is made of; other strings and every decimal go through nlohmann itself.
void write(std::string& out, const Json& j) {
  switch (j.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      // ordered_json keeps keys in insertion order, so members come out in the order handlers set
      // them.
      for (const auto& [k, v] : j.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        writeString(out, k);
        out += ':';
        write(out, v);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& v : j) {
        if (!first) out += ',';
        first = false;
        write(out, v);
      }
      out += ']';
      return;
    }
    case Json::value_t::string: writeString(out, j.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
    case Json::value_t::null: out += "null"; return;
    // std::to_string prints integers with the same digits nlohmann would, which is why only these
    // skip the library.
    case Json::value_t::number_integer: out += std::to_string(j.get<int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(j.get<uint64_t>()); return;
    // Floating-point numbers and any other kind keep nlohmann's own formatting.
    default: out += j.dump(-1, ' ', false, Json::error_handler_t::replace); return;
  }
}

}  // namespace

std::string dumpJson(const Json& j) {
  std::string out;
  // Only a starting size; larger answers grow the string as usual.
  out.reserve(256);
  write(out, j);
  return out;
}

std::string_view envelopeStart(Env env) {
  // Literal text, so a writer can put an already dumped payload between start and end without
  // building a Json.
  return env == Env::Result ? "{\"result\":" : env == Env::Data ? "{\"data\":" : "";
}

std::string_view envelopeEnd(Env env) { return env == Env::Body ? "" : "}"; }

std::string wrapDumped(Env env, std::string payloadText) {
  // Body needs no envelope; the text is returned as it came.
  if (env == Env::Body) return payloadText;
  payloadText.insert(0, envelopeStart(env));
  payloadText += envelopeEnd(env);
  return payloadText;
}

namespace {

void escapeUnit(std::string& out, unsigned unit) {
  static const char* const hex = "0123456789abcdef";
  char e[6] = {'\\', 'u', hex[(unit >> 12) & 0xF], hex[(unit >> 8) & 0xF], hex[(unit >> 4) & 0xF], hex[unit & 0xF]};
  out.append(e, 6);
}

// Appends the non-ASCII character at p (or \ufffd for an invalid byte) as escapes; answers the bytes it used.
size_t putEscapedCharacter(std::string& out, const unsigned char* p, const unsigned char* end) {
  size_t n = 0;
  long cp = codePointAt(p, end, n);
  if (cp < 0) {
    escapeUnit(out, 0xFFFD);
    return 1;
  }
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    escapeUnit(out, 0xD800 + static_cast<unsigned>(cp >> 10));
    escapeUnit(out, 0xDC00 + static_cast<unsigned>(cp & 0x3FF));
  } else {
    escapeUnit(out, static_cast<unsigned>(cp));
  }
  return n + 1;
}

}  // namespace

std::string asciiJson(std::string text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = begin + text.size();
  const auto* p = begin;
  while (p < end && *p < 0x80) ++p;
  // Text that is all ASCII is returned as moved in, with no copy.
  if (p == end) return text;
  std::string out;
  // A guess at the growth: each non-ASCII character goes from 2 to 4 bytes up to 6 or 12.
  out.reserve(text.size() + text.size() / 8);
  // The ASCII prefix already scanned is copied in one piece.
  out.append(text, 0, static_cast<size_t>(p - begin));
  while (p < end) {
    const auto* run = p;
    while (p < end && *p < 0x80) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    // Runs of ASCII are copied whole; each non-ASCII character or bad byte between them is
    // replaced by its escapes.
    if (p < end) p += putEscapedCharacter(out, p, end);
  }
  return out;
}

void putAsciiString(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  out += '"';
  while (p < end) {
    const auto* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == end) break;
    unsigned char c = *p;
    if (c >= 0x80) {
      p += putEscapedCharacter(out, p, end);
      continue;
    }
    ++p;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default: escapeUnit(out, c);
    }
  }
  out += '"';
}

// The message goes through dumpJson, so quotes or bad UTF-8 in it are escaped or replaced.
std::string errorBody(const std::string& message) { return dumpJson(Json{{"error", message}}); }

Json money(double v) {
  // The 9e15 bound stays below 2^53, where every whole double is exact, so the cast loses nothing.
  // 1500.0 goes out as 1500, while 12.5 stays a double.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return static_cast<int64_t>(v);
  return v;
}

// An empty optional becomes JSON null.
Json moneyOrNull(const std::optional<double>& v) { return v ? money(*v) : Json(nullptr); }

#include "server/reply.hpp"

#include <cmath>

#include "server/messages.hpp"

void bad(const std::string& msg) { throw ApiError(400, msg); }
void unauthorized(const std::string& msg) { throw ApiError(401, msg); }
void forbidden(const std::string& msg) { throw ApiError(403, msg); }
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
  return payload;
}

namespace {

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
    // The well-formed sequences: no overlong form, no surrogate, nothing past U+10FFFF.
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (static_cast<size_t>(end - p) <= n) return false;
    if (p[1] < lo || p[1] > hi) return false;
    for (size_t k = 2; k <= n; ++k)
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    p += n + 1;
  }
  return true;
}

void writeString(std::string& out, const std::string& s) {
  if (!plainText(s)) {
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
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
    case Json::value_t::number_integer: out += std::to_string(j.get<int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(j.get<uint64_t>()); return;
    default: out += j.dump(-1, ' ', false, Json::error_handler_t::replace); return;
  }
}

}  // namespace

std::string dumpJson(const Json& j) {
  std::string out;
  out.reserve(256);
  write(out, j);
  return out;
}

std::string wrapDumped(Env env, std::string payloadText) {
  const char* key = env == Env::Result ? "{\"result\":" : env == Env::Data ? "{\"data\":" : nullptr;
  if (!key) return payloadText;
  payloadText.insert(0, key);
  payloadText += '}';
  return payloadText;
}

std::string errorBody(const std::string& message) { return dumpJson(Json{{"error", message}}); }

Json money(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return static_cast<int64_t>(v);
  return v;
}

Json moneyOrNull(const std::optional<double>& v) { return v ? money(*v) : Json(nullptr); }

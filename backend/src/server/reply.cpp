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

std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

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

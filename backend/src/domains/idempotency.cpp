#include "domains/idempotency.hpp"

#include "domains/orders/order_store.hpp"
#include "domains/scope.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

constexpr int64_t kKeptMs = 24LL * 3600 * 1000;
constexpr size_t kKeyMax = 200;
// The order routes keep the order they made in `order_id`; the others leave it empty.
constexpr const char* kNoOrder = "";

// "POST /orders/ord_…/items": the method and the route's pattern with the ids of this request in it.
std::string requestRoute(const Ctx& c) {
  std::string route = std::string(methodName(c.route.method)) + " ";
  const std::string& p = c.route.pattern;
  for (size_t i = 0; i < p.size();) {
    if (p[i] == '{') {
      size_t end = p.find('}', i);
      std::string name = p.substr(i + 1, end - i - 1);
      if (!name.empty() && name.back() == '*') name.pop_back();
      route += c.param(name);
      i = end + 1;
    } else {
      route += p[i++];
    }
  }
  return route;
}

std::string readKey(const Ctx& c) {
  std::string key = trim(c.header("Idempotency-Key"));
  if (key.size() > kKeyMax) bad(msg::kIdempotencyKeyInvalid);
  return key;
}

std::optional<Row> liveKey(Ctx& c, const std::string& key) {
  auto k = c.db().q1(
      "SELECT route, body_hash, order_id, store_id, answer, created_at FROM idempotency_keys "
      "WHERE org_id = ? AND user_id = ? AND key = ?",
      {c.org(), c.who().userId, key});
  if (!k || k->i("created_at") <= c.now - kKeptMs) return std::nullopt;
  return k;
}

}  // namespace

Json keyedWrite(Ctx& c, KeyedEffect effect) {
  std::string key = readKey(c);
  if (key.empty()) return effect(c).answer;
  std::string route = requestRoute(c);
  // Keys sorted: the same body with its keys in another order is the same request.
  std::string bodyHash = tokenHash(nlohmann::json::parse(c.json.dump()).dump());
  if (auto k = liveKey(c, key)) {
    std::string orderId = k->s("order_id");
    // An order gone since (a reset) leaves the key free; one the caller may no longer reach answers 403.
    bool orderGone = !orderId.empty() && !findOrder(c.db(), orderId);
    if (!orderGone) {
      if (!orderId.empty()) requireOrder(c, orderId);
      if (!k->null("store_id")) requireStoreAccess(c, k->s("store_id"));
      if (k->s("route") != route || !constantTimeEqual(k->s("body_hash"), bodyHash))
        throw ApiError(422, msg::kIdempotencyKeyReused);
      // Keys kept before answers were: their order as it stands.
      if (k->null("answer")) return orderJson(c.db(), orderId);
      return Json::parse(k->s("answer"));
    }
  }
  Made made = effect(c);
  c.db().exec(
      "INSERT INTO idempotency_keys (org_id, user_id, key, route, body_hash, order_id, store_id, answer, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, user_id, key) DO UPDATE SET route = excluded.route, "
      "body_hash = excluded.body_hash, order_id = excluded.order_id, store_id = excluded.store_id, "
      "answer = excluded.answer, created_at = excluded.created_at",
      {c.org(), c.who().userId, key, route, bodyHash, made.orderId.value_or(kNoOrder), made.storeId,
       dumpJson(made.answer), c.now});
  return made.answer;
}

std::optional<std::string> orderOfKey(Ctx& c, const std::string& key) {
  auto k = liveKey(c, key);
  if (!k || k->s("route") != "POST /orders" || k->s("order_id").empty()) return std::nullopt;
  return k->s("order_id");
}

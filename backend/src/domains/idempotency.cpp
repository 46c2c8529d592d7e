#include "domains/idempotency.hpp"

#include <mutex>
#include <set>
#include <tuple>

#include "domains/domains.hpp"
#include "domains/orders/order_store.hpp"
#include "domains/scope.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

constexpr int64_t kKeptMs = 24LL * 3600 * 1000;
constexpr size_t kKeyMax = 200;
// The order routes keep the order they made in `order_id`; the others leave it empty.
constexpr const char* kNoOrder = "";

// The keys whose first request is being handled: from its effect until its commit or its rollback.
class Running {
 public:
  using Entry = std::tuple<const Services*, std::string, std::string, std::string>;
  bool add(const Entry& e) {
    std::lock_guard lk(mu_);
    return entries_.insert(e).second;
  }
  void remove(const Entry& e) {
    std::lock_guard lk(mu_);
    entries_.erase(e);
  }
  bool has(const Entry& e) {
    std::lock_guard lk(mu_);
    return entries_.count(e) > 0;
  }

 private:
  std::mutex mu_;
  std::set<Entry> entries_;
};

Running& running() {
  static Running r;
  return r;
}

// A key's owner: the caller's organisation (none for an operator) and the caller.
Running::Entry entryOf(const Ctx& c, const std::string& key) {
  return {&c.svc, c.who().orgId, c.who().userId, key};
}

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

const char* envName(Env env) {
  switch (env) {
    case Env::Result: return "result";
    case Env::Data: return "data";
    default: return "body";
  }
}

// Keys kept before their envelope was: the money and stock routes, whose loyalty ones answer in `result`.
Env envOf(const Row& k) {
  std::string e = k.null("envelope") ? "" : k.s("envelope");
  if (e == "result") return Env::Result;
  if (e == "body") return Env::Body;
  if (e.empty() && k.s("route").rfind("POST /loyalty/", 0) == 0) return Env::Result;
  return Env::Data;
}

std::optional<Row> liveKey(Ctx& c, const std::string& key) {
  auto k = c.db().q1(
      "SELECT route, body_hash, order_id, store_id, answer, envelope, created_at FROM idempotency_keys "
      "WHERE org_id = ? AND user_id = ? AND key = ?",
      {c.who().orgId, c.who().userId, key});
  if (!k || k->i("created_at") <= c.now - kKeptMs) return std::nullopt;
  // An order gone since (a reset) leaves the key free.
  std::string orderId = k->s("order_id");
  if (!orderId.empty() && !findOrder(c.db(), orderId)) return std::nullopt;
  return k;
}

// The first answer's payload, once the caller's access to what it wrote is checked again (403 otherwise).
Json recordedAnswer(Ctx& c, const Row& k) {
  std::string orderId = k.s("order_id");
  if (!orderId.empty()) requireOrder(c, orderId);
  if (!k.null("store_id")) requireStoreAccess(c, k.s("store_id"));
  // Keys kept before answers were: their order as it stands.
  if (k.null("answer")) return orderJson(c.db(), orderId);
  return Json::parse(k.s("answer"));
}

}  // namespace

Json keyedWrite(Ctx& c, KeyedEffect effect) {
  std::string key = readKey(c);
  if (key.empty()) return effect(c).answer;
  std::string route = requestRoute(c);
  // Keys sorted: the same body with its keys in another order is the same request.
  std::string bodyHash = tokenHash(nlohmann::json::parse(c.json.dump()).dump());
  if (auto k = liveKey(c, key)) {
    Json answer = recordedAnswer(c, *k);
    if (k->s("route") != route || !constantTimeEqual(k->s("body_hash"), bodyHash))
      throw ApiError(422, msg::kIdempotencyKeyReused);
    return answer;
  }
  // A write that lets the database go while it works (a password hash) could meet its own retry: the retry waits.
  auto entry = entryOf(c, key);
  if (!running().add(entry)) conflict(msg::kIntentRunning);
  c.afterCommit.push_back([entry] { running().remove(entry); });
  c.onRollback.push_back([entry] { running().remove(entry); });
  Made made = effect(c);
  c.db().exec(
      "INSERT INTO idempotency_keys (org_id, user_id, key, route, body_hash, order_id, store_id, answer, envelope, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, user_id, key) DO UPDATE SET "
      "route = excluded.route, body_hash = excluded.body_hash, order_id = excluded.order_id, "
      "store_id = excluded.store_id, answer = excluded.answer, envelope = excluded.envelope, "
      "created_at = excluded.created_at",
      {c.who().orgId, c.who().userId, key, route, bodyHash, made.orderId.value_or(kNoOrder), made.storeId,
       dumpJson(made.answer), std::string(envName(c.route.env)), c.now});
  return made.answer;
}

std::optional<std::string> orderOfKey(Ctx& c, const std::string& key) {
  auto k = liveKey(c, key);
  if (!k || k->s("route") != "POST /orders" || k->s("order_id").empty()) return std::nullopt;
  return k->s("order_id");
}

namespace {

// What became of the caller's request with this key: recorded (with the status and body it was answered), still
// running, or unseen (never received, refused, or another caller's key): sending it again is then safe.
Json intentOutcome(Ctx& c) {
  const std::string& key = c.param("key");
  if (key.size() > kKeyMax) return Json{{"state", "unseen"}};
  if (running().has(entryOf(c, key))) return Json{{"state", "running"}};
  // Read from a fresh snapshot: a first request that committed since this one began is found.
  c.unlocked([] {});
  auto k = liveKey(c, key);
  if (!k) return Json{{"state", "unseen"}};
  Json answer = recordedAnswer(c, *k);
  return Json{{"state", "recorded"}, {"status", 200}, {"answer", wrap(envOf(*k), std::move(answer))}};
}

}  // namespace

std::vector<RouteSpec> intentRoutes() {
  return {
      {Method::Get, "/intents/{key}", Access::Any, Env::Data, intentOutcome},
  };
}

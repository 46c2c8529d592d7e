// Every write that creates or sends honours its key, and its caller can read back what became of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "support/demo_test.hpp"

namespace {

// Text of the 422 given when a key is reused with a different body.
constexpr const char* kReused = "Cette demande a déjà été enregistrée avec d'autres valeurs";

// Builds on DemoStoreTest. `op` and `tables` are set up from its members when the fixture is
// constructed, before any test body runs.
class IntentsTest : public DemoStoreTest {
 protected:
  std::string op = api.op();
  // The table list is fetched once, here. `table()` can only find tables that exist at
  // construction, not ones a test creates.
  Json tables = api.get("/api/tables?storeId=" + analakely, staff).json["data"];

  // Adds the Idempotency-Key header only when `key` is non-empty, so an empty key sends the
  // request with no key.
  Reply send(const std::string& method, const std::string& path, const Json& body, const std::string& token,
             const std::string& key) {
    httplib::Headers h;
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    return api.raw(method, path, body.dump(), token, h);
  }
  // Reads what became of a key. The call must answer 200 even for a key that was never seen, and
  // only the "data" part is returned.
  Json outcome(const std::string& key, const std::string& token) {
    auto r = api.get("/api/intents/" + key, token);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"];
  }
  // Registers a device under `name` in the demo store and returns its id. Each shift below is
  // opened on its own device.
  std::string device(const std::string& name) {
    return api.post("/api/devices/register", {{"deviceKey", name}, {"storeId", analakely}, {"name", name}}, admin)
        .json["data"]["id"];
  }
  // Adds a 30-minute queue entry in the demo store and returns its id.
  std::string queued(const std::string& name) {
    return api.post("/api/tables/queue", {{"storeId", analakely}, {"name", name}, {"expectedDurationMinutes", 30}}, staff)
        .json["data"]["id"];
  }
  // Books a 60-minute reservation at a fixed instant in the demo store and returns its id.
  std::string booked(const std::string& name) {
    return api
        .post("/api/tables/reservations",
              {{"storeId", analakely}, {"name", name}, {"reservedFor", "2026-03-16T15:00:00Z"}, {"expectedDurationMinutes", 60}},
              staff)
        .json["data"]["id"];
  }
  // Looks a table up by name in the list fetched at construction.
  std::string table(const std::string& name) { return Api::idByName(tables, name); }
};

// One pricing tier: 1 hour for 10000.
Json tiers() { return Json::array({{{"hours", 1}, {"totalPrice", 10000}}}); }

// One table over the writes that create or send: the same key and body twice make one effect and answer the first
// answer; another body is refused with a text a user may read; the caller reads the first answer back, and another
// caller's read of the key sees nothing.
TEST_F(IntentsTest, EveryWriteThatCreatesOrSendsHonoursItsKey) {
  // Marks this organisation's WhatsApp as connected through test control, so the sending cases can
  // answer 200.
  ASSERT_EQ(api.post("/__test/whatsapp", {{"organization", "creperie-du-port"}, {"status", "connected"}}).status, 200);
  std::string card = api.get("/api/loyalty/cards/code/KR-DEMO001", staff).json["result"]["id"];
  std::string blank = api.post("/api/loyalty/cards", Json::object(), admin).json["result"]["id"];
  std::string category = api.get("/api/menu", admin).json["result"][0]["id"];
  std::string group = api.get("/api/modifiers", admin).json["result"][0]["id"];
  std::string org = api.get("/api/super/organizations", op).json["data"][0]["id"];
  std::string till = device("T-shift");
  std::string other = device("T-other");
  std::string shift = api.post("/api/shifts", {{"deviceId", other}, {"storeId", analakely}, {"openingCash", 0}}, admin)
                          .json["data"]["id"];
  std::string entry = queued("Hery"), seated = queued("Soa"), booking = booked("Nirina");
  Json sale = {{"type", "ON_SITE"}, {"paymentStatus", "UNPAID"}, {"customerName", "Rova"}, {"total", 3000}, {"storeId", analakely},
               {"deviceId", other}, {"shiftId", shift},
               {"items", Json::array({{{"menuItemId", "m"}, {"name", "Crêpe"}, {"price", 3000}, {"quantity", 1},
                                       {"options", Json::array()}, {"subtotal", 3000}}})}};
  // An unpaid order on the open shift of device "T-other", which the "payment" case pays later.
  std::string toPay = api.post("/api/orders", sale, staff).json["data"]["id"];
  std::string spare = api.post("/api/tables", {{"storeId", analakely}, {"name", "Table S"}, {"tiers", tiers()}}, admin).json["data"]["id"];
  // A session running on the spare table, which the "session stopped" case stops.
  std::string played = api.post("/api/tables/" + spare + "/sessions/start", Json::object(), staff).json["data"]["id"];
  std::string closing = device("T-close");
  std::string toClose = api.post("/api/shifts", {{"deviceId", closing}, {"storeId", analakely}, {"openingCash", 0}}, admin)
                            .json["data"]["id"];
  // Appends the index, so n("Promo", 1) gives "Promo 1".
  auto n = [](const std::string& text, int i) { return text + " " + std::to_string(i); };
  struct Case {
    const char* what;
    std::string method, path, token, stranger;
    // body(0) is sent twice with the key, and body(1) differs from it, to test reuse with another
    // body.
    std::function<Json(int)> body;  // the i-th distinct request
  };
  // Each case acts on its own id made above: entry, seated, booking, played, toClose or toPay.
  // This way its first call succeeds exactly once, and no earlier case has already used that id.
  std::vector<Case> cases = {
      {"broadcast", "POST", "/api/notifications/send", staff, admin, [&](int i) { return Json{{"message", n("Promo", i)}}; }},
      {"message type", "POST", "/api/notifications/templates", admin, staff,
       [&](int i) { return Json{{"name", n("Fête", i)}, {"defaultText", "Bonne fête"}}; }},
      {"card and welcome", "POST", "/api/loyalty/cards/create-and-send", staff, admin,
       [&](int i) { return Json{{"fullName", "Hanta"}, {"phoneNumber", "034111111" + std::to_string(i)}}; }},
      {"card found or made", "POST", "/api/loyalty/cards/find-or-create", staff, admin,
       [&](int i) { return Json{{"phoneNumber", "034222222" + std::to_string(i)}}; }},
      {"welcome again", "POST", "/api/loyalty/cards/" + card + "/whatsapp-send", staff, admin,
       [&](int i) { return i == 0 ? Json::object() : Json{{"fullName", n("Rova", i)}}; }},
      {"blank card", "POST", "/api/loyalty/cards", admin, staff,
       [&](int i) { return i == 0 ? Json::object() : Json{{"note", i}}; }},
      {"card given", "POST", "/api/loyalty/cards/" + blank + "/assign", staff, admin,
       [&](int i) { return Json{{"fullName", "Lova"}, {"phoneNumber", "034333333" + std::to_string(i)}}; }},
      {"store", "POST", "/api/stores", admin, staff, [&](int i) { return Json{{"name", n("Magasin", i)}}; }},
      {"closed day", "POST", "/api/settings/closed-dates", admin, staff,
       [&](int i) { return Json{{"date", "2026-08-1" + std::to_string(i)}, {"reason", ""}}; }},
      {"store closed day", "POST", "/api/stores/" + analakely + "/closed-dates", admin, staff,
       [&](int i) { return Json{{"date", "2026-09-1" + std::to_string(i)}, {"reason", ""}}; }},
      {"account", "POST", "/api/users", admin, staff,
       [&](int i) {
         return Json{{"fullName", "Vola"}, {"email", "vola" + std::to_string(i) + "@x.test"}, {"password", "Caisse#2026"},
                     {"role", "STAFF"}};
       }},
      {"category", "POST", "/api/menu/categories", admin, staff, [&](int i) { return Json{{"name", n("Salades", i)}, {"sortOrder", 60}}; }},
      {"item", "POST", "/api/menu/items", admin, staff,
       [&](int i) { return Json{{"categoryId", category}, {"name", n("Miel", i)}, {"price", 6000}}; }},
      {"option group", "POST", "/api/modifiers", admin, staff, [&](int i) { return Json{{"name", n("Sauces", i)}}; }},
      {"option", "POST", "/api/modifiers/" + group + "/options", admin, staff,
       [&](int i) { return Json{{"name", n("Chantilly", i)}}; }},
      {"organisation", "POST", "/api/super/organizations", op, admin,
       [&](int i) {
         return Json{{"name", n("Resto", i)}, {"slug", "resto-" + std::to_string(i)}, {"features", Json::object()},
                     {"admin", {{"fullName", "A"}, {"email", "a" + std::to_string(i) + "@resto.test"}, {"password", "Resto#2026"}}}};
       }},
      {"administrator", "POST", "/api/super/organizations/" + org + "/admins", op, admin,
       [&](int i) {
         return Json{{"fullName", "Admin"}, {"email", "admin" + std::to_string(i) + "@creperie-du-port.test"},
                     {"password", "Admin#2026x"}};
       }},
      {"shift", "POST", "/api/shifts", staff, admin,
       [&](int i) { return Json{{"deviceId", till}, {"storeId", analakely}, {"openingCash", 1000 + i}}; }},
      {"supplier", "POST", "/api/stock/suppliers", admin, staff, [&](int i) { return Json{{"name", n("Fruits", i)}}; }},
      {"ingredient", "POST", "/api/stock/ingredients", admin, staff,
       [&](int i) { return Json{{"name", n("Miel", i)}, {"unitFamily", "MASS"}}; }},
      {"advertisement", "POST", "/api/ads", admin, staff,
       [&](int i) { return Json{{"mediaUrl", "https://x.test/" + std::to_string(i) + ".jpg"}, {"mediaType", "IMAGE"}}; }},
      {"table", "POST", "/api/tables", admin, staff,
       [&](int i) { return Json{{"storeId", analakely}, {"name", n("Table VIP", i)}, {"tiers", tiers()}}; }},
      {"queue entry", "POST", "/api/tables/queue", staff, admin,
       [&](int i) { return Json{{"storeId", analakely}, {"name", n("Rivo", i)}, {"expectedDurationMinutes", 30}}; }},
      {"order for the queue", "POST", "/api/tables/queue/" + entry + "/order", staff, admin,
       [&](int i) { return i == 0 ? Json::object() : Json{{"deviceId", n("x", i)}}; }},
      {"reservation", "POST", "/api/tables/reservations", staff, admin,
       [&](int i) {
         return Json{{"storeId", analakely}, {"name", n("Tiana", i)}, {"reservedFor", "2026-03-17T10:00:00Z"},
                     {"expectedDurationMinutes", 60}};
       }},
      {"session", "POST", "/api/tables/" + table("Table 1") + "/sessions/start", staff, admin,
       [&](int i) { return Json{{"expectedDurationMinutes", 30 + i}}; }},
      {"seat", "POST", "/api/tables/queue/" + seated + "/seat", staff, admin,
       [&](int i) { return Json{{"tableId", table("Table 2")}, {"expectedDurationMinutes", 30 + i}}; }},
      {"reservation started", "POST", "/api/tables/reservations/" + booking + "/start", staff, admin,
       [&](int i) { return Json{{"tableId", table("Table VIP")}, {"customerName", n("Nirina", i)}}; }},
      {"session stopped", "POST", "/api/tables/sessions/" + played + "/stop", staff, admin,
       [&](int i) { return i == 0 ? Json::object() : Json{{"note", i}}; }},
      {"shift closed", "PATCH", "/api/shifts/" + toClose + "/close", staff, admin,
       [&](int i) { return Json{{"closingCash", 1000 + i}}; }},
      {"payment", "PATCH", "/api/orders/" + toPay + "/payment", staff, admin,
       [&](int i) {
         return i == 0 ? Json{{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}
                       : Json{{"paymentStatus", "PAID"}, {"paymentMethod", "MVOLA"}};
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The key comes from the case name with spaces turned into dashes. For example, "card and
    // welcome" becomes "intent-card-and-welcome", so each case has its own key.
    std::string key = std::string("intent-") + k.what;
    std::replace(key.begin(), key.end(), ' ', '-');
    auto first = send(k.method, k.path, k.body(0), k.token, key);
    ASSERT_EQ(first.status, 200) << first.body;
    // The fingerprint is taken after the first effect. The replay, the refused reuse and every
    // outcome read must leave it unchanged.
    std::string fp = b.fingerprint();
    auto again = send(k.method, k.path, k.body(0), k.token, key);
    EXPECT_EQ(again.status, 200) << again.body;
    // The replay must return the first answer word for word, not a fresh one.
    EXPECT_EQ(again.json, first.json);
    EXPECT_EQ(b.fingerprint(), fp);
    auto reused = send(k.method, k.path, k.body(1), k.token, key);
    EXPECT_EQ(reused.status, 422) << reused.body;
    EXPECT_EQ(reused.error(), kReused);
    EXPECT_EQ(b.fingerprint(), fp);
    // The caller sees the key as recorded, with the status and answer it got the first time. The
    // `stranger` token, which is the other role's token, sees the same key as unseen.
    EXPECT_EQ(outcome(key, k.token), Json({{"state", "recorded"}, {"status", 200}, {"answer", first.json}}));
    EXPECT_EQ(outcome(key, k.stranger), Json({{"state", "unseen"}}));
    EXPECT_EQ(b.fingerprint(), fp);
  }
}

TEST_F(IntentsTest, AnOutcomeIsRecordedUnseenOrRunning) {
  Json entry = {{"storeId", analakely}, {"name", "Hery"}, {"expectedDurationMinutes", 30}};
  // Never sent, and refused (nothing recorded): sending it again is safe.
  EXPECT_EQ(outcome("never", staff), Json({{"state", "unseen"}}));
  // A request refused with 400 records nothing under its key, so the same key can be sent again.
  EXPECT_EQ(send("POST", "/api/tables/queue", {{"storeId", analakely}, {"name", " "}, {"expectedDurationMinutes", 30}}, staff, "refused").status, 400);
  EXPECT_EQ(outcome("refused", staff), Json({{"state", "unseen"}}));
  // A key of another organisation's caller with the same name is theirs.
  auto other = api.otherOrg();
  Json theirs = {{"storeId", other.storeId}, {"name", "Voisin"}, {"expectedDurationMinutes", 30}};
  // The other organisation uses the key "shared". This organisation's admin reading "shared" sees
  // unseen, so keys do not cross callers.
  ASSERT_EQ(send("POST", "/api/tables/queue", theirs, other.token, "shared").status, 200);
  EXPECT_EQ(outcome("shared", admin), Json({{"state", "unseen"}}));

  // The answer lost after the commit: the outcome is the answer it would have had.
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/tables/queue"}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
  // The fault fires once, after the commit. The caller gets 500, yet the entry exists, and the
  // outcome holds the 200 answer it would have had.
  EXPECT_EQ(send("POST", "/api/tables/queue", entry, staff, "lost").status, 500);
  Json recorded = outcome("lost", staff);
  EXPECT_EQ(recorded["state"], "recorded");
  EXPECT_EQ(recorded["status"], 200);
  EXPECT_EQ(recorded["answer"]["data"]["name"], "Hery");
  // The recorded answer equals the queue's first entry. The refused request added nothing, and the
  // other organisation's entry is in another store.
  EXPECT_EQ(recorded["answer"]["data"], api.get("/api/tables/queue?storeId=" + analakely, staff).json["data"][0]);

  // Held before its commit: running, for its caller only, until it is answered.
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/tables/queue"}, {"stage", "beforeCommit"}, {"delayMs", 1500}, {"times", 1}}).status, 200);
  // Runs on its own Api client in another thread, because the request blocks for the 1500 ms delay
  // while this thread polls.
  auto held = std::async(std::launch::async, [&] {
    Api own(b.port());
    return own.raw("POST", "/api/tables/queue", Json{{"storeId", analakely}, {"name", "Soa"}, {"expectedDurationMinutes", 30}}.dump(),
                   staff, {{"Idempotency-Key", "held"}});
  });
  Json seen;
  // Polls every 5 ms for up to about one second until the key leaves "unseen". The 1500 ms hold
  // keeps it in "running" for that whole window.
  for (int i = 0; i < 200; ++i) {
    seen = outcome("held", staff);
    if (seen["state"] != "unseen") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(seen, Json({{"state", "running"}}));
  EXPECT_EQ(outcome("held", admin), Json({{"state", "unseen"}}));
  // Waits for the held request to finish. The queue then has two entries: "Hery" from the lost
  // answer and "Soa" from the held request.
  auto answered = held.get();
  ASSERT_EQ(answered.status, 200) << answered.body;
  EXPECT_EQ(outcome("held", staff), Json({{"state", "recorded"}, {"status", 200}, {"answer", answered.json}}));
  EXPECT_EQ(api.get("/api/tables/queue?storeId=" + analakely, staff).json["data"].size(), 2u);
}

// A key kept for a store the caller has lost since answers 403, as its replay does: nothing of it is shown.
TEST_F(IntentsTest, AnOutcomeNeedsTheStoreItWroteTo) {
  // Scans the users for role STAFF. If there are several, the last one wins.
  std::string staffId;
  Json users = api.get("/api/users", admin).json["result"];
  for (auto& u : users)
    if (u["role"] == "STAFF") staffId = u["id"];
  Json entry = {{"storeId", analakely}, {"name", "Hery"}, {"phone", "0341234567"}, {"expectedDurationMinutes", 30}};
  ASSERT_EQ(send("POST", "/api/tables/queue", entry, staff, "q-1").status, 200);
  // The staff account is removed from the store it wrote to. Reading the key then answers 403, and
  // the body must not reveal the phone number it stored.
  ASSERT_EQ(api.del("/api/stores/" + analakely + "/users/" + staffId, admin).status, 200);
  auto r = api.get("/api/intents/q-1", staff);
  EXPECT_EQ(r.status, 403) << r.body;
  EXPECT_EQ(r.body.find("0341234567"), std::string::npos);
}

}  // namespace

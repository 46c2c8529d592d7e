// Idempotency-Key replays: checked for the caller and its stores first, one key per caller and request.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "support/demo_test.hpp"
#include "support/program.hpp"

namespace {

// Tests how Idempotency-Key replays of order creation are answered. The fixture supplies the
// signed-in admin and staff, the Analakely store id and the fingerprint used to prove that a
// refused or replayed request wrote nothing.
class ReplayTest : public DemoStoreTest {
 protected:
  // Runs once when the fixture is built. Base-class members are initialised first, so api and
  // admin already exist here. It scans the admin's user list and returns the id of the first STAFF
  // user, or an empty string if there is none.
  std::string staffId = [this] {
    Json users = api.get("/api/users", admin).json["result"];
    for (auto& u : users)
      if (u["role"] == "STAFF") return u["id"].get<std::string>();
    return std::string();
  }();
  // Builds a one-line ON_SITE cash sale whose total of 3000 equals the line's price of 3000 times
  // quantity 1. Only the customer name varies, so two calls with the same name are the same
  // request and a different name is another request under the same key.
  Json sale(const std::string& customer) {
    // Every body carries the phone number prefixed "+261", which lets later checks search an error
    // reply for a leaked copy of a stored order.
    return Json{{"type", "ON_SITE"},   {"paymentStatus", "PAID"}, {"paymentMethod", "CASH"},
                {"customerName", customer}, {"customerPhone", "+261 34 11 222 33"}, {"total", 3000},
                {"storeId", analakely},
                {"items", Json::array({{{"menuItemId", "m"}, {"name", "Crêpe"}, {"price", 3000}, {"quantity", 1},
                                        {"options", Json::array()}, {"subtotal", 3000}}})}};
  }
  // Posts the body as raw text rather than as Json, so tests can send empty text or a body with
  // its keys reordered.
  Reply send(const std::string& path, const std::string& body, const std::string& token, const std::string& key) {
    return api.raw("POST", path, body, token, {{"Idempotency-Key", key}});
  }
};

TEST_F(ReplayTest, TheSameRequestAnswersTheSameOrderAndAnotherBodyIsRefused) {
  auto first = send("/api/orders", sale("Rova").dump(), staff, "k-1");
  ASSERT_EQ(first.status, 200) << first.body;
  // Taken after the one order this test creates. Every later comparison against it shows that the
  // replay and each refusal stored nothing new.
  std::string fp = b.fingerprint();
  // Same body with its keys in another order: the same request.
  Json original = sale("Rova");
  Json reversed = Json::object();
  std::vector<std::string> keys;
  for (auto& [k, v] : original.items()) keys.push_back(k);
  // Inserts the original keys in reverse order. The server must therefore recognise the request by
  // its content rather than by its text.
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) reversed[*k] = original[*k];
  auto again = send("/api/orders", reversed.dump(), staff, "k-1");
  ASSERT_EQ(again.status, 200) << again.body;
  // The same order id comes back, so the replay created no second order.
  EXPECT_EQ(again.json["data"]["id"], first.json["data"]["id"]);
  EXPECT_EQ(b.fingerprint(), fp);

  // The key k-1 is reused with another customer, with an empty object and with empty text. All
  // three get 422 rather than a validation error, because for the key's own caller the key is
  // matched before the body is checked.
  for (const std::string& body : {sale("Autre").dump(), std::string("{}"), std::string()}) {
    auto r = send("/api/orders", body, staff, "k-1");
    EXPECT_EQ(r.status, 422) << body;
    EXPECT_EQ(r.error(), "Cette demande a déjà été enregistrée avec d'autres valeurs");
    EXPECT_FALSE(r.json.contains("data"));
    EXPECT_EQ(b.fingerprint(), fp);
  }
  // On another route the key names another request too.
  std::string orderId = first.json["data"]["id"];
  // Appending lines to the order under the same key counts as a different request, because the key
  // is tied to its route as well as to its body.
  Json more = {{"items", sale("x")["items"]}};
  EXPECT_EQ(send("/api/orders/" + orderId + "/items", more.dump(), staff, "k-1").status, 422);
  EXPECT_EQ(b.fingerprint(), fp);
}

TEST_F(ReplayTest, AKeyBelongsToItsCaller) {
  auto mine = send("/api/orders", sale("Rova").dump(), staff, "shared");
  ASSERT_EQ(mine.status, 200) << mine.body;
  // The administrator's own use of that key makes its own order.
  auto theirs = send("/api/orders", sale("Rova").dump(), admin, "shared");
  ASSERT_EQ(theirs.status, 200) << theirs.body;
  EXPECT_NE(theirs.json["data"]["id"], mine.json["data"]["id"]);
  // Replaying the administrator's key with an empty body gives nothing of its order.
  std::string other = send("/api/orders", sale("Voisin").dump(), admin, "admin-only").json["data"]["id"];
  ASSERT_FALSE(other.empty());
  std::string fp = b.fingerprint();
  // The staff user presents the admin's key with an empty body. The request is handled as a new,
  // empty request (400) and must not return the admin's order.
  auto probe = send("/api/orders", "", staff, "admin-only");
  EXPECT_EQ(probe.status, 400) << probe.body;
  EXPECT_FALSE(probe.json.contains("data"));
  EXPECT_EQ(probe.body.find("+261"), std::string::npos);
  EXPECT_EQ(b.fingerprint(), fp);
}

// The order is created, then the staff user's access to the store is withdrawn. Replaying the key
// with the very body that created the order, or with an empty body, must give 403: the store
// access check comes before any stored answer is returned.
TEST_F(ReplayTest, AReplayFromACallerWithoutTheStoreIsRefused) {
  auto first = send("/api/orders", sale("Rova").dump(), staff, "k-2");
  ASSERT_EQ(first.status, 200) << first.body;
  ASSERT_EQ(api.del("/api/stores/" + analakely + "/users/" + staffId, admin).status, 200);
  std::string fp = b.fingerprint();
  for (const std::string& body : {sale("Rova").dump(), std::string()}) {
    auto r = send("/api/orders", body, staff, "k-2");
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_EQ(r.error(), "Vous n'avez pas accès à ce magasin");
    EXPECT_FALSE(r.json.contains("data"));
    EXPECT_EQ(r.body.find("+261"), std::string::npos);
    EXPECT_EQ(b.fingerprint(), fp);
  }
}

// A data folder written before keys kept their answer: its keys still answer their order after the upgrade.
TEST(ReplayUpgrade, AKeyKeptBeforeTheUpgradeStillAnswersItsOrder) {
  std::string dir = freshDir();
  std::string storeId, orderId;
  // Counted before the upgrade, so the final check can show that replaying the key created no
  // extra order.
  size_t orders = 0;
  {
    // The block ends this Program's lifetime before the database file is edited directly.
    Program p(dir);
    Api api(p.port());
    std::string admin = api.admin();
    Json stores = api.get("/api/stores", admin).json["data"];
    storeId = Api::idByName(stores, "Analakely");
    auto r = api.raw("POST", "/api/orders", cashSale(storeId).dump(), admin, {{"Idempotency-Key", "before"}});
    ASSERT_EQ(r.status, 200) << r.body;
    orderId = r.json["data"]["id"];
    orders = allOrders(p.port(), storeId).size();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir + "/backend.sqlite3").c_str(), &db), SQLITE_OK);
  // Rewinds the file's schema: it removes the stored answer, store and envelope columns from
  // idempotency_keys, the replaced_by and reissue columns from auth_tokens, and two triggers, then
  // sets user_version to 4. The next start therefore opens a file written before keys kept their
  // answer.
  ASSERT_EQ(sqlite3_exec(db,
                         "ALTER TABLE idempotency_keys DROP COLUMN answer; ALTER TABLE idempotency_keys DROP COLUMN store_id; "
                         "ALTER TABLE idempotency_keys DROP COLUMN envelope; ALTER TABLE auth_tokens DROP COLUMN replaced_by; "
                         "ALTER TABLE auth_tokens DROP COLUMN reissue; "
                         "DROP TRIGGER shifts_closed_final; DROP TRIGGER orders_closed_shift_final; PRAGMA user_version = 4",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  {
    Program p(dir);
    Api api(p.port());
    std::string admin = api.admin();
    // The key "before" still leads to its original order, although its stored answer column was
    // removed.
    auto again = api.raw("POST", "/api/orders", cashSale(storeId).dump(), admin, {{"Idempotency-Key", "before"}});
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json["data"]["id"], orderId);
    Json other = cashSale(storeId);
    other["customerName"] = "Autre";
    // A changed customer name under the old key is still refused with 422, so the old key keeps
    // its link to the request's content.
    EXPECT_EQ(api.raw("POST", "/api/orders", other.dump(), admin, {{"Idempotency-Key", "before"}}).status, 422);
    EXPECT_EQ(api.get("/api/orders/by-key/before", admin).json["data"]["id"], orderId);
    EXPECT_EQ(allOrders(p.port(), storeId).size(), orders);
  }
  std::error_code ec;
  // The error_code overload reports failures in ec instead of throwing, so cleanup cannot fail the
  // test.
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

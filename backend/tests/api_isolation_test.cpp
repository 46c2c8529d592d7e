// Every route that names a record in its path, called by another organisation's admin with an id of the
// demo organisation: 404, and nothing changes. Driven by the route table, so a new route needs an id here.
#include <gtest/gtest.h>

#include <map>

#include "server/router.hpp"
#include "support/test_backend.hpp"

namespace {

// Each member or admin route whose path contains a parameter is replayed with another
// organisation's admin token, substituting ids of records in the demo organisation. Every such
// call must answer 404, and the database fingerprint must match the one taken before the first
// call.
TEST(Isolation, EveryRouteWithAnIdRefusesAnotherOrganisation) {
  TestBackend b;
  Api api(b.port());
  // Both tokens belong to the demo organisation, so every id gathered below is one the other
  // organisation must not be able to reach.
  std::string admin = api.admin(), staff = api.staff();
  Json stores = api.get("/api/stores", admin).json["data"];
  std::string store = Api::idByName(stores, "Analakely");
  Json orders = api.get("/api/orders", admin).json["data"];
  Json menu = api.get("/api/menu", admin).json["result"];
  Json groups = api.get("/api/modifiers", admin).json["result"];
  Json ingredients = api.get("/api/stock/ingredients", admin).json["data"];
  Json tables = api.get("/api/tables?storeId=" + store, staff).json["data"];
  // A device is registered first because opening the shift on the next line takes its id; the
  // session is started on the first table so that a live session id exists.
  std::string dev = api.post("/api/devices/register", {{"deviceKey", "k"}, {"storeId", store}, {"name", "C"}}, staff).json["data"]["id"];
  std::string shift = api.post("/api/shifts", {{"deviceId", dev}, {"storeId", store}, {"openingCash", 0}}, staff).json["data"]["id"];
  std::string session = api.post("/api/tables/" + tables[0]["id"].get<std::string>() + "/sessions/start", Json::object(), staff).json["data"]["id"];
  Json card = api.get("/api/loyalty/cards/code/KR-DEMO001", staff).json["result"];
  Json keyedSale = {{"type", "ON_SITE"}, {"paymentStatus", "UNPAID"}, {"customerName", "C"}, {"total", 1}, {"storeId", store},
                    {"items", {{{"menuItemId", "m"}, {"name", "X"}, {"price", 1}, {"quantity", 1}, {"subtotal", 1}}}}};
  // The Idempotency-Key header stores "sale-key" against this sale, which gives the by-key route a
  // real key to look up; the ASSERT stops the test if it wasn't stored.
  ASSERT_EQ(api.raw("POST", "/api/orders", keyedSale.dump(), admin, {{"Idempotency-Key", "sale-key"}}).status, 200);
  std::map<std::string, std::string> ids = {
      {"orders/orders/id", orders[0]["id"]},
      {"orders/items/itemId", orders[0]["items"][0]["id"]},
      {"orders/by-key/key", "sale-key"},
      {"stores/stores/id", store},
      {"stores/stores/storeId", store},
      {"stores/menu/itemId", menu[0]["items"][1]["id"]},
      {"stores/closed-dates/date", api.get("/api/stores/" + store, admin).json["data"]["closedDates"][0]["date"]},
      {"stores/users/userId", api.get("/api/users", admin).json["result"][1]["id"]},
      {"stores/menu-items/itemId", menu[0]["items"][1]["id"]},
      {"users/users/id", api.get("/api/users", admin).json["result"][1]["id"]},
      {"menu/categories/categoryId", menu[4]["id"]},
      {"menu/items/itemId", menu[0]["items"][1]["id"]},
      {"modifiers/modifiers/groupId", groups[2]["id"]},
      {"modifiers/options/optionId", groups[2]["options"][0]["id"]},
      {"modifiers/items/itemId", menu[1]["items"][0]["id"]},
      {"modifiers/assign/groupId", groups[2]["id"]},
      {"shifts/shifts/id", shift},
      {"tables/tables/tableId", tables[1]["id"]},
      {"tables/sessions/sessionId", session},
      {"tables/queue/entryId", api.post("/api/tables/queue", {{"storeId", store}, {"name", "Q"}, {"expectedDurationMinutes", 30}}, staff).json["data"]["id"]},
      {"tables/reservations/reservationId", api.post("/api/tables/reservations", {{"storeId", store}, {"name", "R"}, {"reservedFor", "2026-03-17T10:00:00Z"}, {"expectedDurationMinutes", 30}}, staff).json["data"]["id"]},
      {"stock/ingredients/ingredientId", Api::idByName(ingredients, "Pâte à crêpe")},
      {"stock/components/componentIngredientId", Api::idByName(ingredients, "Lait")},
      {"stock/suppliers/supplierId", api.get("/api/stock/suppliers", admin).json["data"][0]["id"]},
      {"stock/menu-items/itemId", menu[1]["items"][0]["id"]},
      {"stock/modifier-options/optionId", groups[0]["options"][1]["id"]},
      {"loyalty/cards/id", card["id"]},
      {"loyalty/code/code", card["cardCode"]},
      {"loyalty/customers/id", card["customer"]["id"]},
      {"notifications/templates/id", api.get("/api/notifications/templates", admin).json["result"][0]["id"]},
      {"ads/ads/id", api.post("/api/ads", {{"mediaUrl", "https://x.test/a.jpg"}, {"mediaType", "IMAGE"}}, admin).json["result"]["id"]},
      {"settings/closed-dates/id", api.post("/api/settings/closed-dates", {{"date", "2026-08-15"}, {"reason", ""}}, admin).json["result"]["id"]},
  };
  auto other = api.otherOrg();
  // Taken once, before any cross-organisation call, so a route that writes something yet still
  // answers 404 fails the final check.
  std::string fp = b.fingerprint();
  int checked = 0;
  for (const auto& r : b.app().router().routes()) {
    const auto& spec = r.spec;
    // Only routes that need a signed-in member or admin are probed; routes with other access
    // levels are skipped.
    if (spec.access != Access::Member && spec.access != Access::Admin) continue;
    std::string path = "/api";
    bool hasParam = false;
    for (size_t k = 0; k < r.segs.size(); ++k) {
      if (!r.param[k]) {
        path += "/" + r.segs[k];
        continue;
      }
      hasParam = true;
      // substr(1, size - 2) drops the first and last characters of the parameter segment, so
      // "{itemId}" becomes "itemId". For orders, {id}, items, {itemId} at k = 3 this gives
      // "orders/items/itemId".
      std::string key = r.segs[0] + "/" + r.segs[k - 1] + "/" + r.segs[k].substr(1, r.segs[k].size() - 2);
      auto it = ids.find(key);
      // ASSERT rather than EXPECT: a route with no entry in the map ends the test, so the map must
      // grow whenever the router gains a route with an id.
      ASSERT_NE(it, ids.end()) << "no demo id for " << key << " in " << spec.pattern;
      path += "/" + it->second;
    }
    // Routes with no parameter name no record, so they have nothing to isolate and are left out of
    // the count.
    if (!hasParam) continue;
    std::string m = methodName(spec.method);
    // rfind(prefix, 0) == 0 is a prefix test. Stock and table routes also receive the other
    // organisation's own storeId, so their store scope is valid and only the record id is foreign.
    // GET and DELETE are sent with no body; every other method gets an empty JSON object.
    auto reply = api.raw(m, path + (spec.pattern.rfind("/stock", 0) == 0 || spec.pattern.rfind("/tables", 0) == 0 ? "?storeId=" + other.storeId : ""),
                         m == "GET" || m == "DELETE" ? "" : "{}", other.token);
    // EXPECT keeps the loop going, so one run reports every route that answers something other
    // than 404.
    EXPECT_EQ(reply.status, 404) << m << " " << spec.pattern << " " << reply.body;
    ++checked;
  }
  // Fails if the filters above matched no route at all, which would otherwise let the test pass
  // vacuously.
  EXPECT_GT(checked, 0);
  EXPECT_EQ(b.fingerprint(), fp);
}

}  // namespace

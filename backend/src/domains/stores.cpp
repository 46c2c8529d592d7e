// Stores, their hours, closed days, staff access and per-store menu overrides.
#include "domains/audit.hpp"
#include "domains/catalogue.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/hours.hpp"
#include "domains/idempotency.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_store.hpp"
#include "domains/stores.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Organisation-scoped store lookup that ends the request with a "Magasin" not-found.
Row requireStoreRow(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM stores WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Magasin");
  return *r;
}

// The store is checked first. The menu is then built in the Store view for that id.
Json storeMenu(Ctx& c) {
  requireStore(c, c.param("id"));
  return buildMenu(c.db(), c.org(), MenuView::Store, c.param("id"));
}

// A NULL price or NULL is_available comes out as JSON null, which means that field is not
// overridden.
Json overrideValue(const Row& r) {
  return Json{{"price", moneyOrNull(r.od("price"))}, {"isAvailable", r.null("is_available") ? Json(nullptr) : Json(r.b("is_available"))}};
}

Json storeOverrides(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  Json out = Json::array();
  // In rowid order an upserted override keeps its first position, since the conflict branch
  // updates the row in place.
  for (auto& r : c.db().q("SELECT * FROM store_menu_overrides WHERE store_id = ? ORDER BY rowid", {s.s("id")})) {
    Json v = overrideValue(r);
    out.push_back(Json{{"itemId", r.s("item_id")}, {"price", v["price"]}, {"isAvailable", v["isAvailable"]}});
  }
  return out;
}

// The price is read only when the key is present; otherwise NULL is bound. Because the conflict
// branch takes both excluded values, an omitted price or isAvailable clears an earlier override of
// that field. The response echoes the values written.
Json upsertOverride(Ctx& c) {
  Row s = requireStoreRow(c, c.param("storeId"));
  Row item = requireItem(c, c.param("itemId"));
  Body b = c.body();
  std::optional<double> price;
  if (b.present("price")) price = b.numMsg("price", msg::kPriceInvalid, 0, true);
  std::optional<bool> avail = b.optBool("isAvailable");
  c.db().exec(
      "INSERT INTO store_menu_overrides (store_id, item_id, price, is_available) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (store_id, item_id) DO UPDATE SET price = excluded.price, is_available = excluded.is_available",
      {s.s("id"), item.s("id"), price, avail});
  return Json{{"storeId", s.s("id")},
              {"itemId", item.s("id")},
              {"price", moneyOrNull(price)},
              {"isAvailable", avail ? Json(*avail) : Json(nullptr)}};
}

Json deleteOverride(Ctx& c) {
  Row s = requireStoreRow(c, c.param("storeId"));
  Row item = requireItem(c, c.param("itemId"));
  c.db().exec("DELETE FROM store_menu_overrides WHERE store_id = ? AND item_id = ?", {s.s("id"), item.s("id")});
  return nullptr;
}

// The item is scoped to the organisation by requireItem. Rows are listed in store creation order.
Json itemOverrides(Ctx& c) {
  Row item = requireItem(c, c.param("itemId"));
  Json out = Json::array();
  for (auto& r : c.db().q(
           "SELECT o.* FROM store_menu_overrides o JOIN stores s ON s.id = o.store_id WHERE o.item_id = ? "
           "ORDER BY s.created_at, s.rowid",
           {item.s("id")})) {
    Json v = overrideValue(r);
    out.push_back(Json{{"storeId", r.s("store_id")}, {"price", v["price"]}, {"isAvailable", v["isAvailable"]}});
  }
  return out;
}


// address, phone and openingHours appear only when not NULL. isActive is always set.
Json storeJson(const Row& r) {
  Json j = {{"id", r.s("id")}, {"name", r.s("name")}};
  if (!r.null("address")) j["address"] = r.s("address");
  if (!r.null("phone")) j["phone"] = r.s("phone");
  if (!r.null("opening_hours")) j["openingHours"] = r.s("opening_hours");
  j["isActive"] = r.b("is_active");
  return j;
}

Json closedDates(Ctx& c, const std::string& storeId) {
  Json out = Json::array();
  for (auto& d : c.db().q("SELECT date, reason FROM store_closed_dates WHERE store_id = ? ORDER BY date", {storeId}))
    out.push_back(Json{{"date", d.s("date")}, {"reason", d.s("reason")}});
  return out;
}

// A missing or unparsable business_hours falls back to an empty array.
Json storeDetail(Ctx& c, const std::string& id) {
  Row s = requireStoreRow(c, id);
  Json j = storeJson(s);
  j["businessHours"] = parseStored(s.s("business_hours"), Json::array());
  j["closedDates"] = closedDates(c, id);
  return j;
}

Json listStores(Ctx& c) {
  Json out = Json::array();
  for (auto& s : c.db().q("SELECT * FROM stores WHERE org_id = ? ORDER BY created_at, rowid", {c.org()}))
    out.push_back(storeJson(s));
  return out;
}

// Admins get every store of the organisation. Other users get only the stores granted to them in
// store_users, in the same creation order.
Json myStores(Ctx& c) {
  if (c.isAdmin()) return listStores(c);
  Json out = Json::array();
  for (auto& s : c.db().q(
           "SELECT s.* FROM stores s JOIN store_users g ON g.store_id = s.id WHERE s.org_id = ? AND g.user_id = ? "
           "ORDER BY s.created_at, s.rowid",
           {c.org(), c.who().userId}))
    out.push_back(storeJson(s));
  return out;
}

Json getStore(Ctx& c) { return storeDetail(c, c.param("id")); }

// Trims the value and turns a blank string into none, so empty text is stored as NULL.
std::optional<std::string> optText(const Body& b, const char* key) {
  auto v = b.optStr(key, kTextMax);
  if (v) {
    *v = trim(*v);
    if (v->empty()) v.reset();
  }
  return v;
}

// The first store created for an organisation whose config has no string defaultStoreId becomes
// the default, and the config is saved back.
Json createStore(Ctx& c) {
  Body b = c.body();
  std::string name = b.text("name", kNameMax, msg::kStoreNameRequired);
  auto address = optText(b, "address"), phone = optText(b, "phone"), hours = optText(b, "openingHours");
  std::string id = newId("sto");
  insertStore(c.db(), id, c.org(), name, address, phone, hours, c.now);
  auto o = c.db().q1("SELECT config FROM organizations WHERE id = ?", {c.org()});
  Json config = parseStored(o->s("config"), Json::object());
  if (!config.contains("defaultStoreId") || !config["defaultStoreId"].is_string()) {
    config["defaultStoreId"] = id;
    c.db().exec("UPDATE organizations SET config = ? WHERE id = ?", {config.dump(), c.org()});
  }
  audit(c, "STORE_CREATED", "Store", id);
  return storeJson(requireStoreRow(c, id));
}

// Only keys present in the body change. A present but blank optional field clears its column to
// NULL, and an absent one keeps its stored value.
Json updateStore(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  Body b = c.body();
  std::string name = b.has("name") ? b.text("name", kNameMax, msg::kStoreNameRequired) : s.s("name");
  auto keep = [&](const char* key, const char* col) { return b.has(key) ? optText(b, key) : s.os(col); };
  auto address = keep("address", "address"), phone = keep("phone", "phone"), hours = keep("openingHours", "opening_hours");
  c.db().exec("UPDATE stores SET name = ?, address = ?, phone = ?, opening_hours = ? WHERE id = ?",
              {name, address, phone, hours, s.s("id")});
  audit(c, "STORE_UPDATED", "Store", s.s("id"));
  return storeJson(requireStoreRow(c, s.s("id")));
}

Json deleteStore(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  std::string id = s.s("id");
  int64_t refs = 0;
  // Counts references across seven tables. Any order, shift, device, table, movement, queue entry
  // or reservation blocks the delete with a conflict.
  for (const char* t : {"orders", "shifts", "devices", "pool_tables", "stock_movements", "queue_entries", "reservations"})
    refs += c.db().scalar(std::string("SELECT COUNT(*) FROM ") + t + " WHERE store_id = ?", {id});
  if (refs > 0) conflict(msg::kStoreInUse);
  // Only after the check are dependent rows removed: access grants, overrides, closed days, then
  // stock levels through the stock helper. The store row itself goes last.
  for (const char* t : {"store_users", "store_menu_overrides", "store_closed_dates"})
    c.db().exec(std::string("DELETE FROM ") + t + " WHERE store_id = ?", {id});
  deleteStoreLevels(c.db(), id);
  c.db().exec("DELETE FROM stores WHERE id = ?", {id});
  auto o = c.db().q1("SELECT config FROM organizations WHERE id = ?", {c.org()});
  Json config = parseStored(o->s("config"), Json::object());
  // Only when the default pointed at this store: it moves to the oldest remaining active store, or
  // the key is removed if there is none.
  if (config.value("defaultStoreId", Json()).is_string() && config["defaultStoreId"] == id) {
    auto next = c.db().q1("SELECT id FROM stores WHERE org_id = ? AND is_active = 1 ORDER BY created_at, rowid", {c.org()});
    if (next) config["defaultStoreId"] = next->s("id");
    else config.erase("defaultStoreId");
    c.db().exec("UPDATE organizations SET config = ? WHERE id = ?", {config.dump(), c.org()});
  }
  audit(c, "STORE_DELETED", "Store", id);
  return nullptr;
}

// readWeek validates the week. It is stored as JSON text and echoed back.
Json putHours(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  Json week = readWeek(c.body());
  c.db().exec("UPDATE stores SET business_hours = ? WHERE id = ?", {week.dump(), s.s("id")});
  return week;
}

Json addClosedDate(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  Body b = c.body();
  std::string date = readCalendarDate(b, "date");
  // A missing reason is stored as the empty string.
  std::string reason = b.optStr("reason", kTextMax).value_or("");
  // One closed day per store and date; a repeat is a conflict instead of a second row.
  if (c.db().q1("SELECT date FROM store_closed_dates WHERE store_id = ? AND date = ?", {s.s("id"), date}))
    conflict(msg::kClosedDateTaken);
  c.db().exec("INSERT INTO store_closed_dates (store_id, date, reason) VALUES (?, ?, ?)", {s.s("id"), date, reason});
  return Json{{"date", date}, {"reason", reason}};
}

Json removeClosedDate(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  // exec answers the number of deleted rows, and zero means the date was not closed, so 404.
  if (c.db().exec("DELETE FROM store_closed_dates WHERE store_id = ? AND date = ?", {s.s("id"), c.param("date")}) == 0)
    notFound("Jour fermé");
  return nullptr;
}

Json storeUserJson(const Row& r) {
  return Json{{"userId", r.s("id")},
              {"user", Json{{"fullName", r.s("full_name")}, {"email", r.s("email")}, {"role", r.s("role")}}}};
}

Json storeUsers(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  Json out = Json::array();
  for (auto& u : c.db().q(
           "SELECT u.id, u.full_name, u.email, u.role FROM store_users g JOIN users u ON u.id = g.user_id "
           "WHERE g.store_id = ? ORDER BY g.rowid",
           {s.s("id")}))
    out.push_back(storeUserJson(u));
  return out;
}

Json grantStore(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  std::string userId = c.body().str("userId", kNameMax);
  // The user must belong to the caller's organisation.
  auto u = c.db().q1("SELECT id, full_name, email, role FROM users WHERE id = ? AND org_id = ?", {userId, c.org()});
  if (!u) notFound("Utilisateur");
  // INSERT OR IGNORE makes a repeated grant succeed without a duplicate, with the same response.
  c.db().exec("INSERT OR IGNORE INTO store_users (store_id, user_id) VALUES (?, ?)", {s.s("id"), userId});
  return storeUserJson(*u);
}

Json revokeStore(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  if (c.db().exec("DELETE FROM store_users WHERE store_id = ? AND user_id = ?", {s.s("id"), c.param("userId")}) == 0)
    notFound("Accès");
  return nullptr;
}

}  // namespace

void insertStore(Db& db, const std::string& id, const std::string& orgId, const std::string& name,
                 const std::optional<std::string>& address, const std::optional<std::string>& phone,
                 const std::optional<std::string>& openingHours, Instant now) {
  // New stores start active with an empty business-hours array.
  db.exec(
      "INSERT INTO stores (id, org_id, name, address, phone, opening_hours, is_active, business_hours, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, 1, '[]', ?)",
      {id, orgId, name, address, phone, openingHours, now});
}

// Lets the item's owner remove an item's overrides across all stores when the item is deleted.
void deleteItemOverrides(Db& db, const std::string& itemId) {
  db.exec("DELETE FROM store_menu_overrides WHERE item_id = ?", {itemId});
}

std::vector<RouteSpec> storeRoutes() {
  // Only createStore and addClosedDate are wrapped in keyed. Listing a member's own stores and
  // reading a store menu need only Member access.
  return {
      {Method::Get, "/stores", Access::Admin, Env::Data, listStores},
      {Method::Get, "/stores/me", Access::Member, Env::Data, myStores},
      {Method::Get, "/stores/{id}", Access::Admin, Env::Data, getStore},
      {Method::Post, "/stores", Access::Admin, Env::Data, keyed<createStore>},
      {Method::Patch, "/stores/{id}", Access::Admin, Env::Data, updateStore},
      {Method::Delete, "/stores/{id}", Access::Admin, Env::Data, deleteStore},
      {Method::Put, "/stores/{id}/hours", Access::Admin, Env::Data, putHours},
      {Method::Post, "/stores/{id}/closed-dates", Access::Admin, Env::Data, keyed<addClosedDate>},
      {Method::Delete, "/stores/{id}/closed-dates/{date}", Access::Admin, Env::Data, removeClosedDate},
      {Method::Get, "/stores/{id}/users", Access::Admin, Env::Data, storeUsers},
      {Method::Post, "/stores/{id}/users", Access::Admin, Env::Data, grantStore},
      {Method::Delete, "/stores/{id}/users/{userId}", Access::Admin, Env::Data, revokeStore},
      {Method::Get, "/stores/{id}/menu", Access::Member, Env::Data, storeMenu},
      {Method::Get, "/stores/{id}/menu/overrides", Access::Admin, Env::Data, storeOverrides},
      {Method::Patch, "/stores/{storeId}/menu/{itemId}", Access::Admin, Env::Data, upsertOverride},
      {Method::Delete, "/stores/{storeId}/menu/{itemId}", Access::Admin, Env::Data, deleteOverride},
      {Method::Get, "/stores/menu-items/{itemId}/overrides", Access::Admin, Env::Data, itemOverrides},
  };
}

// Stores, their hours, closed days, staff access and per-store menu overrides.
#include "domains/catalogue.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/hours.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

Row requireStoreRow(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM stores WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Magasin");
  return *r;
}

Row requireItemRow(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT id FROM menu_items WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Article");
  return *r;
}

Json storeMenu(Ctx& c) {
  c.requireStore(c.param("id"));
  return buildMenu(c.db(), c.org(), MenuView::Store, c.param("id"));
}

Json overrideValue(const Row& r, const char* price, const char* avail) {
  (void)price;
  (void)avail;
  return Json{{"price", moneyOrNull(r.od("price"))}, {"isAvailable", r.null("is_available") ? Json(nullptr) : Json(r.b("is_available"))}};
}

Json storeOverrides(Ctx& c) {
  Row s = requireStoreRow(c, c.param("id"));
  Json out = Json::array();
  for (auto& r : c.db().q("SELECT * FROM store_menu_overrides WHERE store_id = ? ORDER BY rowid", {s.s("id")})) {
    Json v = overrideValue(r, "price", "is_available");
    out.push_back(Json{{"itemId", r.s("item_id")}, {"price", v["price"]}, {"isAvailable", v["isAvailable"]}});
  }
  return out;
}

Json upsertOverride(Ctx& c) {
  Row s = requireStoreRow(c, c.param("storeId"));
  Row item = requireItemRow(c, c.param("itemId"));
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
  Row item = requireItemRow(c, c.param("itemId"));
  c.db().exec("DELETE FROM store_menu_overrides WHERE store_id = ? AND item_id = ?", {s.s("id"), item.s("id")});
  return nullptr;
}

Json itemOverrides(Ctx& c) {
  Row item = requireItemRow(c, c.param("itemId"));
  Json out = Json::array();
  for (auto& r : c.db().q(
           "SELECT o.* FROM store_menu_overrides o JOIN stores s ON s.id = o.store_id WHERE o.item_id = ? "
           "ORDER BY s.created_at, s.rowid",
           {item.s("id")})) {
    Json v = overrideValue(r, "price", "is_available");
    out.push_back(Json{{"storeId", r.s("store_id")}, {"price", v["price"]}, {"isAvailable", v["isAvailable"]}});
  }
  return out;
}

}  // namespace

std::vector<RouteSpec> storeRoutes() {
  return {
      {Method::Get, "/stores/{id}/menu", Access::Member, Env::Data, storeMenu},
      {Method::Get, "/stores/{id}/menu/overrides", Access::Admin, Env::Data, storeOverrides},
      {Method::Patch, "/stores/{storeId}/menu/{itemId}", Access::Admin, Env::Data, upsertOverride},
      {Method::Delete, "/stores/{storeId}/menu/{itemId}", Access::Admin, Env::Data, deleteOverride},
      {Method::Get, "/stores/menu-items/{itemId}/overrides", Access::Admin, Env::Data, itemOverrides},
  };
}

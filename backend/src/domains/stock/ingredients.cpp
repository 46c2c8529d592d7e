// Stock: units and ingredients.
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_store.hpp"
#include "rules/units.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Builds an object with one key per family from unitFamilies(), each holding an array of {unit,
// label} pairs in the order unitsOf returns them. The context argument is not used.
Json units(Ctx&) {
  Json out = Json::object();
  for (const auto& f : unitFamilies()) {
    Json list = Json::array();
    for (const auto& u : unitsOf(f)) list.push_back(Json{{"unit", u.code}, {"label", u.label}});
    out[f] = list;
  }
  return out;
}

// Shapes one ingredient row for responses. supplierId is emitted whenever the column is set, but
// the nested supplier name appears only when a suppliers row with that id is found.
Json ingredientJson(Ctx& c, const Row& r) {
  Json j = {{"id", r.s("id")}, {"name", r.s("name")}, {"unitFamily", r.s("unit_family")}};
  if (!r.null("supplier_id")) {
    j["supplierId"] = r.s("supplier_id");
    if (auto s = c.db().q1("SELECT name FROM suppliers WHERE id = ?", {r.s("supplier_id")}))
      j["supplier"] = Json{{"name", s->s("name")}};
  }
  return j;
}

Json listIngredients(Ctx& c) {
  Json out = Json::array();
  // rowid breaks any tie on name_key, so the order is the same on every call.
  for (auto& r : c.db().q("SELECT * FROM ingredients WHERE org_id = ? ORDER BY name_key, rowid", {c.org()}))
    out.push_back(ingredientJson(c, r));
  return out;
}

// Validated request body shared by create and update; supplierId is empty when the body omits it.
struct IngredientIn {
  std::string name, family;
  std::optional<std::string> supplierId;
};

// The unit family must be one of three literal values. A given supplierId must resolve through
// requireSupplier, which runs before any write, so a bad supplier stops the request with nothing
// stored.
IngredientIn readIngredient(Ctx& c) {
  Body b = c.body();
  IngredientIn in;
  in.name = b.text("name", kNameMax, msg::kIngredientNameRequired);
  in.family = b.oneOf("unitFamily", {"MASS", "VOLUME", "COUNT"});
  in.supplierId = b.optStr("supplierId", kNameMax);
  if (in.supplierId) requireSupplier(c, *in.supplierId);
  return in;
}

Json createIngredient(Ctx& c) {
  IngredientIn in = readIngredient(c);
  // Names are unique per org regardless of case: name_key stores lower(name), so "Flour" and
  // "flour" collide.
  if (c.db().q1("SELECT id FROM ingredients WHERE org_id = ? AND name_key = ?", {c.org(), lower(in.name)}))
    conflict(msg::kIngredientNameTaken);
  std::string id = newId("ing");
  c.db().exec("INSERT INTO ingredients (id, org_id, name, name_key, unit_family, supplier_id) VALUES (?, ?, ?, ?, ?, ?)",
              {id, c.org(), in.name, lower(in.name), in.family, in.supplierId});
  // Re-reads the inserted row so the response shows what the database holds.
  return ingredientJson(c, requireIngredient(c, id));
}

// True when any recipe line, composition link (as parent or as component) or stock movement refers
// to the ingredient. The three counts are summed, so one hit in any table is enough; stock_levels
// rows are not counted.
bool ingredientUsed(Ctx& c, const std::string& id) {
  return c.db().scalar("SELECT COUNT(*) FROM recipe_lines WHERE ingredient_id = ?", {id}) +
             c.db().scalar("SELECT COUNT(*) FROM ingredient_components WHERE parent_id = ? OR component_id = ?", {id, id}) +
             c.db().scalar("SELECT COUNT(*) FROM stock_movements WHERE ingredient_id = ?", {id}) >
         0;
}

Json updateIngredient(Ctx& c) {
  Row r = requireIngredient(c, c.param("ingredientId"));
  IngredientIn in = readIngredient(c);
  // Excluding the row's own id lets an ingredient keep its name, or change only its letter case,
  // without colliding with itself.
  if (c.db().q1("SELECT id FROM ingredients WHERE org_id = ? AND name_key = ? AND id <> ?", {c.org(), lower(in.name), r.s("id")}))
    conflict(msg::kIngredientNameTaken);
  // Stored amounts elsewhere are expressed in the old family's units, so the family may change
  // only while nothing refers to the ingredient. The usage query runs only when the family
  // actually differs.
  if (in.family != r.s("unit_family") && ingredientUsed(c, r.s("id"))) conflict(msg::kFamilyInUse);
  // supplier_id is written exactly as read, so a body without supplierId clears the supplier.
  c.db().exec("UPDATE ingredients SET name = ?, name_key = ?, unit_family = ?, supplier_id = ? WHERE id = ?",
              {in.name, lower(in.name), in.family, in.supplierId, r.s("id")});
  return ingredientJson(c, requireIngredient(c, r.s("id")));
}

Json deleteIngredient(Ctx& c) {
  Row r = requireIngredient(c, c.param("ingredientId"));
  std::string id = r.s("id");
  // Removes every row that references the ingredient before the ingredient itself: recipe lines,
  // composition links in both directions, stock levels and movement history.
  c.db().exec("DELETE FROM recipe_lines WHERE ingredient_id = ?", {id});
  c.db().exec("DELETE FROM ingredient_components WHERE parent_id = ? OR component_id = ?", {id, id});
  c.db().exec("DELETE FROM stock_levels WHERE ingredient_id = ?", {id});
  c.db().exec("DELETE FROM stock_movements WHERE ingredient_id = ?", {id});
  c.db().exec("DELETE FROM ingredients WHERE id = ?", {id});
  // A null JSON body is the response.
  return nullptr;
}

}  // namespace

// Reads need Member access and every write needs Admin; only creation is wrapped in keyed<>.
std::vector<RouteSpec> ingredientRoutes() {
  return {
      {Method::Get, "/stock/units", Access::Member, Env::Data, units},
      {Method::Get, "/stock/ingredients", Access::Member, Env::Data, listIngredients},
      {Method::Post, "/stock/ingredients", Access::Admin, Env::Data, keyed<createIngredient>},
      {Method::Patch, "/stock/ingredients/{ingredientId}", Access::Admin, Env::Data, updateIngredient},
      {Method::Delete, "/stock/ingredients/{ingredientId}", Access::Admin, Env::Data, deleteIngredient},
  };
}

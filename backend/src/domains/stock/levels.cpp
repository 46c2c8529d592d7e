// Stock: levels, thresholds, the shopping list and movements (restock, adjustment, loss, production).
#include <cmath>

#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_store.hpp"
#include "rules/stock_math.hpp"
#include "rules/units.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Builds one ingredient's stock view for a store. displayUnit picks a unit for the family and the
// current quantity; the base quantity is divided by that unit's factor and rounded to three
// decimals, so with a factor of 1000 a base of 2500 shows as 2.5. The raw base quantity and
// threshold are returned alongside.
Json levelJson(Ctx& c, const std::string& storeId, const Row& i) {
  Level l = levelOf(c, storeId, i.s("id"));
  const UnitDef& du = displayUnit(i.s("unit_family"), l.quantity);
  Json j = {{"ingredientId", i.s("id")}, {"name", i.s("name")}, {"unitFamily", i.s("unit_family")}};
  // The supplier object is added only when the id is set and still matches a suppliers row.
  if (!i.null("supplier_id"))
    if (auto s = c.db().q1("SELECT id, name FROM suppliers WHERE id = ?", {i.s("supplier_id")}))
      j["supplier"] = Json{{"id", s->s("id")}, {"name", s->s("name")}};
  j["displayQuantity"] = money(round3(l.quantity / du.factor));
  j["displayUnit"] = du.code;
  j["quantityBase"] = money(l.quantity);
  j["lowStockThresholdBase"] = money(l.threshold);
  j["isLow"] = isLowLevel(l.quantity, l.threshold);
  // hasRecipe is true when the ingredient has at least one composition component, which is what
  // produce requires.
  j["hasRecipe"] = c.db().scalar("SELECT COUNT(*) FROM ingredient_components WHERE parent_id = ?", {i.s("id")}) > 0;
  return j;
}

Json levels(Ctx& c) {
  std::string storeId = queryStore(c);
  Json out = Json::array();
  // Every ingredient of the org is listed for the chosen store, each with its level read through
  // levelOf.
  for (auto& i : c.db().q("SELECT * FROM ingredients WHERE org_id = ? ORDER BY name_key, rowid", {c.org()}))
    out.push_back(levelJson(c, storeId, i));
  return out;
}

// Keeps only ingredients that isLowLevel reports as low in the store. The suggested amount comes
// from shoppingSuggestion, and its display unit is chosen by the size of that suggestion rather
// than by the current level.
Json shoppingList(Ctx& c) {
  std::string storeId = queryStore(c);
  Json out = Json::array();
  for (auto& i : c.db().q("SELECT * FROM ingredients WHERE org_id = ? ORDER BY name_key, rowid", {c.org()})) {
    Level l = levelOf(c, storeId, i.s("id"));
    if (!isLowLevel(l.quantity, l.threshold)) continue;
    double suggested = shoppingSuggestion(l.quantity, l.threshold);
    const UnitDef& du = displayUnit(i.s("unit_family"), suggested);
    Json j = {{"ingredientId", i.s("id")},
              {"ingredientName", i.s("name")},
              {"suggestedQuantity", money(round3(suggested / du.factor))},
              {"suggestedUnit", du.code}};
    if (!i.null("supplier_id"))
      if (auto s = c.db().q1("SELECT * FROM suppliers WHERE id = ?", {i.s("supplier_id")})) {
        Json sj = {{"id", s->s("id")}, {"name", s->s("name")}};
        // The supplier query uses SELECT *, so phone is available here; it is included only when
        // not null.
        if (!s->null("phone")) sj["phone"] = s->s("phone");
        j["supplier"] = sj;
      }
    out.push_back(j);
  }
  return out;
}

Json movements(Ctx& c) {
  Row i = requireIngredient(c, c.param("ingredientId"));
  std::string storeId = queryStore(c);
  Json out = Json::array();
  // Newest first, with rowid descending breaking created_at ties. At most the latest 200 movements
  // are returned.
  for (auto& m : c.db().q(
           "SELECT * FROM stock_movements WHERE store_id = ? AND ingredient_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 200",
           {storeId, i.s("id")}))
    out.push_back(movementJson(m));
  return out;
}

// Records a RESTOCK movement with an optional cost, given either as totalCost or as unitCost.
// unitCost is multiplied by the quantity in its entered unit (q.value), so a unitCost of 2 for 5
// kg gives a cost of 10.
Made restock(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  Quantity q = readQuantity(b, "quantity", t.ingredient);
  // Supplying both cost forms is rejected rather than letting one override the other.
  if (b.has("totalCost") && b.has("unitCost")) bad(msg::kCostInvalid);
  std::optional<double> cost;
  if (b.has("totalCost")) cost = b.numMsg("totalCost", msg::kCostInvalid, 0, true);
  if (b.has("unitCost")) cost = *b.numMsg("unitCost", msg::kCostInvalid, 0, true) * q.value;
  // Each number is within the ceiling on its own; their product is held to it too.
  if (cost && *cost > numberLimits().amount) bad(msg::kRestockCostTooLarge);
  std::optional<std::string> supplierName;
  if (auto sid = b.optStr("supplierId", kNameMax)) supplierName = requireSupplier(c, *sid).s("name");
  std::string id =
      addMovement(c, t.storeId, t.ingredient.s("id"), "RESTOCK", q.value, q.unit, q.base, cost, supplierName, readNote(b));
  // A known cost becomes the level's cost per base unit: 10 spread over 5000 base units stores
  // 0.002. The UPDATE changes nothing if no stock_levels row exists for this store and ingredient.
  if (cost)
    c.db().exec("UPDATE stock_levels SET unit_cost_base = ? WHERE store_id = ? AND ingredient_id = ?",
                {*cost / q.base, t.storeId, t.ingredient.s("id")});
  // The movement is returned with the store id; the middle field is left empty.
  return Made{movementOut(c, id), std::nullopt, t.storeId};
}

// Sets stock to an absolute count. The movement's delta is the new base quantity minus the current
// one, so with 3000 in stock and a new count of 2500 the movement records -500.
Made adjust(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  Quantity q = readQuantity(b, "newQuantity", t.ingredient, true);
  double old = levelOf(c, t.storeId, t.ingredient.s("id")).quantity;
  return Made{movementOut(c, addMovement(c, t.storeId, t.ingredient.s("id"), "ADJUSTMENT", q.value, q.unit,
                                         q.base - old, std::nullopt, std::nullopt, readNote(b))),
              std::nullopt, t.storeId};
}

// Records a LOSS movement. A reason is mandatory; it is trimmed and stored as the note, and the
// base quantity is recorded as negative.
Made loss(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  Quantity q = readQuantity(b, "quantity", t.ingredient);
  auto reason = readNote(b, "reason");
  if (!reason) bad(msg::kReasonRequired);
  return Made{movementOut(c, addMovement(c, t.storeId, t.ingredient.s("id"), "LOSS", q.value, q.unit, -q.base,
                                         std::nullopt, std::nullopt, trim(*reason))),
              std::nullopt, t.storeId};
}

// Upserts only threshold_base. A new stock_levels row starts at quantity 0, and an existing row
// keeps its quantity. The response is the refreshed level view.
Json threshold(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  double base = readQuantity(b, "threshold", t.ingredient, true).base;
  c.db().exec(
      "INSERT INTO stock_levels (store_id, ingredient_id, quantity_base, threshold_base) VALUES (?, ?, 0, ?) "
      "ON CONFLICT (store_id, ingredient_id) DO UPDATE SET threshold_base = excluded.threshold_base",
      {t.storeId, t.ingredient.s("id"), base});
  return levelJson(c, t.storeId, t.ingredient);
}

// Produces a composed ingredient in a store. One PRODUCTION_YIELD movement adds the produced base
// quantity. Then each component gets a PRODUCTION_CONSUME movement removing productionUse(base,
// use), where use holds the parent amount per batch and the component amount per batch, both
// converted to base units.
Made produce(Ctx& c) {
  Row p = requireIngredient(c, c.param("ingredientId"));
  Body b = c.body();
  std::string storeId = b.str("storeId", kNameMax);
  requireStore(c, storeId);
  // The body must repeat the ingredient id from the path; a mismatch is rejected.
  if (b.str("ingredientId", kNameMax) != p.s("id")) bad(msg::kIngredientMismatch);
  double base = readQuantity(b, "quantity", p).base;
  auto note = readNote(b);
  auto comps = c.db().q(
      "SELECT ic.*, i.unit_family FROM ingredient_components ic JOIN ingredients i ON i.id = ic.component_id "
      "WHERE ic.parent_id = ? ORDER BY ic.rowid",
      {p.s("id")});
  // An ingredient without components cannot be produced, and no movement is written in that case.
  if (comps.empty()) conflict(msg::kNoComposition);
  std::string family = p.s("unit_family");
  // The yield is logged with value equal to its base amount, in the family's first unit from
  // unitsOf.
  std::string baseUnit = unitsOf(family).front().code;
  std::string yield = addMovement(c, storeId, p.s("id"), "PRODUCTION_YIELD", base, baseUnit, base, std::nullopt, std::nullopt, note);
  // Components are consumed in the order they were added (rowid), each logged in its own family's
  // first unit.
  for (auto& k : comps) {
    ComponentUse use{baseOf(family, k.d("per_quantity"), k.s("per_unit")),
                     baseOf(k.s("unit_family"), k.d("quantity"), k.s("unit")), std::nullopt};
    double used = productionUse(base, use);
    addMovement(c, storeId, k.s("component_id"), "PRODUCTION_CONSUME", used, unitsOf(k.s("unit_family")).front().code,
                -used, std::nullopt, std::nullopt, note);
  }
  return Made{movementOut(c, yield), std::nullopt, storeId};
}

}  // namespace

std::vector<RouteSpec> levelRoutes() {
  return {
      {Method::Get, "/stock/levels", Access::Member, Env::Data, levels},
      {Method::Get, "/stock/shopping-list", Access::Member, Env::Data, shoppingList},
      {Method::Get, "/stock/ingredients/{ingredientId}/movements", Access::Member, Env::Data, movements},
      {Method::Post, "/stock/restock", Access::Member, Env::Data, keyed<restock>},
      {Method::Post, "/stock/adjust", Access::Admin, Env::Data, keyed<adjust>},
      {Method::Post, "/stock/loss", Access::Admin, Env::Data, keyed<loss>},
      {Method::Post, "/stock/threshold", Access::Admin, Env::Data, threshold},
      {Method::Post, "/stock/ingredients/{ingredientId}/produce", Access::Member, Env::Data, keyed<produce>},
  };
}

/*
 * Shared helpers of the stock domain. Lookups are scoped to the caller's organisation and stop the
 * request when nothing matches. Body readers turn a typed quantity into base units through the
 * unit's factor in the ingredient's family. addMovement is the single write path: it inserts the
 * movement row and upserts the store's level by the same signed base. The first movement for a
 * store and ingredient creates the level with threshold 0. movementJson and movementOut shape
 * movement rows for responses.
 */
#include "domains/stock/stock_store.hpp"

#include "domains/scope.hpp"
#include "rules/units.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

Row requireIngredient(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM ingredients WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Ingrédient");
  return *r;
}

Row requireSupplier(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM suppliers WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Fournisseur");
  return *r;
}

// numMsg lets zero through, but it is refused here, so the result is strictly greater than zero.
double positive(const Body& b, const char* key) {
  double v = *b.numMsg(key, msg::kQuantityInvalid, 0, true);
  if (v <= 0) bad(msg::kQuantityInvalid);
  return v;
}

// A unit outside the ingredient's family has no factor and is rejected as a unit mismatch.
double factorOf(const Row& ingredient, const std::string& unit) {
  auto f = unitFactor(ingredient.s("unit_family"), unit);
  if (!f) bad(msg::kUnitMismatch);
  return *f;
}

// A store with no level row for the ingredient reads as quantity 0, threshold 0 and no unit cost.
Level levelOf(Ctx& c, const std::string& storeId, const std::string& ingId) {
  auto l = c.db().q1("SELECT * FROM stock_levels WHERE store_id = ? AND ingredient_id = ?", {storeId, ingId});
  if (!l) return {};
  return Level{l->d("quantity_base"), l->d("threshold_base"), l->od("unit_cost_base")};
}

// Unlike factorOf, an unknown unit does not fail: it counts as factor 1, so qty passes through
// unchanged.
double baseOf(const std::string& family, double qty, const std::string& unit) {
  return qty * unitFactor(family, unit).value_or(1);
}

Json movementJson(const Row& m) {
  Json j = {{"id", m.s("id")}, {"type", m.s("type")}, {"createdAt", isoFormat(m.i("created_at"))}};
  // NULL columns are left out of the JSON. quantityBase is always present.
  if (!m.null("quantity")) j["quantity"] = money(m.d("quantity"));
  if (!m.null("unit")) j["unit"] = m.s("unit");
  if (!m.null("total_cost")) j["totalCost"] = money(m.d("total_cost"));
  if (!m.null("supplier_name")) j["supplier"] = Json{{"name", m.s("supplier_name")}};
  if (!m.null("note")) j["note"] = m.s("note");
  j["quantityBase"] = money(m.d("quantity_base"));
  return j;
}

std::string addMovement(Ctx& c, const std::string& storeId, const std::string& ingId, const std::string& type,
                        std::optional<double> qty, std::optional<std::string> unit, double base,
                        std::optional<double> cost, std::optional<std::string> supplierName,
                        std::optional<std::string> note, std::optional<std::string> orderId) {
  std::string id = newId("smv");
  c.db().exec(
      "INSERT INTO stock_movements (id, org_id, store_id, ingredient_id, type, quantity, unit, quantity_base, total_cost, "
      "supplier_name, note, order_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, c.org(), storeId, ingId, type, qty, unit, base, cost, supplierName, note, orderId, c.now});
  // The conflict branch adds base to the existing quantity and leaves threshold_base as it was. So
  // a deduction of -3 on a level of 10 leaves 7.
  c.db().exec(
      "INSERT INTO stock_levels (store_id, ingredient_id, quantity_base, threshold_base) VALUES (?, ?, ?, 0) "
      "ON CONFLICT (store_id, ingredient_id) DO UPDATE SET quantity_base = quantity_base + excluded.quantity_base",
      {storeId, ingId, base});
  return id;
}

Json movementOut(Ctx& c, const std::string& id) {
  return movementJson(*c.db().q1("SELECT * FROM stock_movements WHERE id = ?", {id}));
}

StockIn readTarget(Ctx& c) {
  // The store is checked before the ingredient is read, so a bad store id fails first.
  Body b = c.body();
  std::string storeId = b.str("storeId", kNameMax);
  requireStore(c, storeId);
  return StockIn{storeId, requireIngredient(c, b.str("ingredientId", kNameMax))};
}

std::optional<std::string> readNote(const Body& b, const char* key) {
  auto n = b.optStr(key, kNoteMax);
  // A blank note becomes none. A kept note is returned untrimmed.
  if (n && trim(*n).empty()) n.reset();
  return n;
}

Quantity readQuantity(const Body& b, const char* key, const Row& ingredient, bool allowZero) {
  Quantity q;
  q.value = allowZero ? *b.numMsg(key, msg::kQuantityInvalid, 0, true) : positive(b, key);
  q.unit = b.str("unit", 10);
  // The base amount is value times factor. For example, 2 typed in a unit with factor 500 gives
  // base 1000.
  q.base = q.value * factorOf(ingredient, q.unit);
  return q;
}

// Called by the owners of recipe lines and stores when they delete their own rows.
void deleteRecipeLines(Db& db, const std::string& kind, const std::string& ownerId) {
  db.exec("DELETE FROM recipe_lines WHERE owner_kind = ? AND owner_id = ?", {kind, ownerId});
}

void deleteStoreLevels(Db& db, const std::string& storeId) {
  db.exec("DELETE FROM stock_levels WHERE store_id = ?", {storeId});
}

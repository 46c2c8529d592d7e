// Stock: ingredients, suppliers, recipes, compositions, levels, movements, costs and yields.
#include <cmath>
#include <functional>
#include <set>

#include "domains/catalogue.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/scope.hpp"
#include "rules/units.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Lists unit codes and labels grouped under each family name, as unitFamilies and unitsOf define
// them.
Json units(Ctx&) {
  Json out = Json::object();
  for (const auto& f : unitFamilies()) {
    Json list = Json::array();
    for (const auto& u : unitsOf(f)) list.push_back(Json{{"unit", u.code}, {"label", u.label}});
    out[f] = list;
  }
  return out;
}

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

// supplierId is answered whenever set, the supplier name only if that row still exists.
Json ingredientJson(Ctx& c, const Row& r) {
  Json j = {{"id", r.s("id")}, {"name", r.s("name")}, {"unitFamily", r.s("unit_family")}};
  if (!r.null("supplier_id")) {
    j["supplierId"] = r.s("supplier_id");
    if (auto s = c.db().q1("SELECT name FROM suppliers WHERE id = ?", {r.s("supplier_id")}))
      j["supplier"] = Json{{"name", s->s("name")}};
  }
  return j;
}

// Sorted by name_key, the lower-cased name, so case does not affect order; rowid breaks ties.
Json listIngredients(Ctx& c) {
  Json out = Json::array();
  for (auto& r : c.db().q("SELECT * FROM ingredients WHERE org_id = ? ORDER BY name_key, rowid", {c.org()}))
    out.push_back(ingredientJson(c, r));
  return out;
}

struct IngredientIn {
  std::string name, family;
  std::optional<std::string> supplierId;
};

// Shared by create and update; unitFamily must be MASS, VOLUME or COUNT and a given supplier must
// be the organisation's. An update without supplierId clears the link, since the whole record is
// written.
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
  // Names are unique per organisation ignoring case, through name_key; e.g. Flour blocks FLOUR.
  if (c.db().q1("SELECT id FROM ingredients WHERE org_id = ? AND name_key = ?", {c.org(), lower(in.name)}))
    conflict(msg::kIngredientNameTaken);
  std::string id = newId("ing");
  c.db().exec("INSERT INTO ingredients (id, org_id, name, name_key, unit_family, supplier_id) VALUES (?, ?, ?, ?, ?, ?)",
              {id, c.org(), in.name, lower(in.name), in.family, in.supplierId});
  return ingredientJson(c, requireIngredient(c, id));
}

// True when any recipe line, composition (as parent or component) or stock movement names the
// ingredient; the three counts are summed.
bool ingredientUsed(Ctx& c, const std::string& id) {
  return c.db().scalar("SELECT COUNT(*) FROM recipe_lines WHERE ingredient_id = ?", {id}) +
             c.db().scalar("SELECT COUNT(*) FROM ingredient_components WHERE parent_id = ? OR component_id = ?", {id, id}) +
             c.db().scalar("SELECT COUNT(*) FROM stock_movements WHERE ingredient_id = ?", {id}) >
         0;
}

Json updateIngredient(Ctx& c) {
  Row r = requireIngredient(c, c.param("ingredientId"));
  IngredientIn in = readIngredient(c);
  if (c.db().q1("SELECT id FROM ingredients WHERE org_id = ? AND name_key = ? AND id <> ?", {c.org(), lower(in.name), r.s("id")}))
    conflict(msg::kIngredientNameTaken);
  // The unit family may change only while unused, since recipe, composition and movement units
  // were entered for the old family.
  if (in.family != r.s("unit_family") && ingredientUsed(c, r.s("id"))) conflict(msg::kFamilyInUse);
  c.db().exec("UPDATE ingredients SET name = ?, name_key = ?, unit_family = ?, supplier_id = ? WHERE id = ?",
              {in.name, lower(in.name), in.family, in.supplierId, r.s("id")});
  return ingredientJson(c, requireIngredient(c, r.s("id")));
}

// Removes by hand every row that names the ingredient, recipe lines, compositions in either role,
// levels and movements, then the ingredient itself.
Json deleteIngredient(Ctx& c) {
  Row r = requireIngredient(c, c.param("ingredientId"));
  std::string id = r.s("id");
  c.db().exec("DELETE FROM recipe_lines WHERE ingredient_id = ?", {id});
  c.db().exec("DELETE FROM ingredient_components WHERE parent_id = ? OR component_id = ?", {id, id});
  c.db().exec("DELETE FROM stock_levels WHERE ingredient_id = ?", {id});
  c.db().exec("DELETE FROM stock_movements WHERE ingredient_id = ?", {id});
  c.db().exec("DELETE FROM ingredients WHERE id = ?", {id});
  return nullptr;
}

Json supplierJson(const Row& r) {
  Json j = {{"id", r.s("id")}, {"name", r.s("name")}};
  // Optional contact fields are answered only when non-null.
  for (auto [key, col] : {std::pair{"contactName", "contact_name"}, {"phone", "phone"}, {"email", "email"}, {"address", "address"}})
    if (!r.null(col)) j[key] = r.s(col);
  return j;
}

Json listSuppliers(Ctx& c) {
  Json out = Json::array();
  for (auto& r : c.db().q("SELECT * FROM suppliers WHERE org_id = ? ORDER BY name COLLATE NOCASE, rowid", {c.org()}))
    out.push_back(supplierJson(r));
  return out;
}

// Answers args in column order: name, then contactName, phone, email, address. Blank strings
// become null and others are trimmed, so an update that omits a field clears it.
std::vector<Arg> readSupplier(Ctx& c) {
  Body b = c.body();
  std::vector<Arg> v;
  v.emplace_back(b.text("name", kNameMax, msg::kSupplierNameRequired));
  for (const char* k : {"contactName", "phone", "email", "address"}) {
    auto s = b.optStr(k, kTextMax);
    if (s && trim(*s).empty()) s.reset();
    if (s) s = trim(*s);
    v.emplace_back(s);
  }
  return v;
}

Json createSupplier(Ctx& c) {
  auto v = readSupplier(c);
  std::string id = newId("sup");
  c.db().exec("INSERT INTO suppliers (id, org_id, name, contact_name, phone, email, address) VALUES (?, ?, ?, ?, ?, ?, ?)",
              {id, c.org(), v[0], v[1], v[2], v[3], v[4]});
  return supplierJson(requireSupplier(c, id));
}

Json updateSupplier(Ctx& c) {
  Row s = requireSupplier(c, c.param("supplierId"));
  auto v = readSupplier(c);
  c.db().exec("UPDATE suppliers SET name = ?, contact_name = ?, phone = ?, email = ?, address = ? WHERE id = ?",
              {v[0], v[1], v[2], v[3], v[4], s.s("id")});
  return supplierJson(requireSupplier(c, s.s("id")));
}

// Ingredients lose the link and keep existing; past restock movements keep the supplier_name
// copied when they were made.
Json deleteSupplier(Ctx& c) {
  Row s = requireSupplier(c, c.param("supplierId"));
  c.db().exec("UPDATE ingredients SET supplier_id = NULL WHERE supplier_id = ?", {s.s("id")});
  c.db().exec("DELETE FROM suppliers WHERE id = ?", {s.s("id")});
  return nullptr;
}

// Recipe lines of an item (ITEM) or an option (OPTION).
std::string requireOwner(Ctx& c, const std::string& kind) {
  // The owner id comes from the route: itemId goes through requireItem, optionId must be an option
  // of a modifier group of the caller's organisation.
  if (kind == "ITEM") return requireItem(c, c.param("itemId")).s("id");
  auto r = c.db().q1(
      "SELECT o.id FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id WHERE o.id = ? AND g.org_id = ?",
      {c.param("optionId"), c.org()});
  if (!r) notFound("Option");
  return r->s("id");
}

Json recipeJson(const Row& r) {
  return Json{{"ingredientId", r.s("ingredient_id")},
              {"ingredient", Json{{"name", r.s("name")}}},
              {"quantity", money(r.d("quantity"))},
              {"unit", r.s("unit")}};
}

Json recipeLines(Ctx& c, const std::string& kind, const std::string& owner) {
  Json out = Json::array();
  for (auto& r : c.db().q(
           "SELECT r.*, i.name FROM recipe_lines r JOIN ingredients i ON i.id = r.ingredient_id "
           "WHERE r.owner_kind = ? AND r.owner_id = ? ORDER BY i.name_key",
           {kind, owner}))
    out.push_back(recipeJson(r));
  return out;
}

// Also refuses zero, so the value is strictly positive.
double positive(const Body& b, const char* key) {
  double v = *b.numMsg(key, msg::kQuantityInvalid, 0, true);
  if (v <= 0) bad(msg::kQuantityInvalid);
  return v;
}

// Refuses a unit outside the ingredient's family; several callers use it only for this check and
// drop the factor.
double factorOf(const Row& ingredient, const std::string& unit) {
  auto f = unitFactor(ingredient.s("unit_family"), unit);
  if (!f) bad(msg::kUnitMismatch);
  return *f;
}

// Sets one recipe line and answers it as stored.
Json putRecipeLine(Ctx& c, const std::string& kind, const std::string& owner, const std::string& ingId, double qty,
                   const std::string& unit) {
  // One line per owner and ingredient: posting the same ingredient again replaces its quantity and
  // unit.
  c.db().exec(
      "INSERT INTO recipe_lines (owner_kind, owner_id, ingredient_id, quantity, unit) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (owner_kind, owner_id, ingredient_id) DO UPDATE SET quantity = excluded.quantity, unit = excluded.unit",
      {kind, owner, ingId, qty, unit});
  return recipeJson(*c.db().q1(
      "SELECT r.*, i.name FROM recipe_lines r JOIN ingredients i ON i.id = r.ingredient_id "
      "WHERE r.owner_kind = ? AND r.owner_id = ? AND r.ingredient_id = ?",
      {kind, owner, ingId}));
}

Json upsertRecipe(Ctx& c, const std::string& kind, const std::string& owner) {
  Body b = c.body();
  Row ing = requireIngredient(c, b.str("ingredientId", kNameMax));
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  // The factor is dropped: the line keeps the quantity in its entered unit and is converted to
  // base units when costed.
  factorOf(ing, unit);
  return putRecipeLine(c, kind, owner, ing.s("id"), qty, unit);
}

// Each handler resolves the owner from its route first, so an unknown item or option answers 404
// before the body is read.
Json itemLines(Ctx& c) { return recipeLines(c, "ITEM", requireOwner(c, "ITEM")); }
Json setItemLine(Ctx& c) { return upsertRecipe(c, "ITEM", requireOwner(c, "ITEM")); }
Json optionLines(Ctx& c) { return recipeLines(c, "OPTION", requireOwner(c, "OPTION")); }
Json setOptionLine(Ctx& c) { return upsertRecipe(c, "OPTION", requireOwner(c, "OPTION")); }

Json removeLine(Ctx& c, const std::string& kind) {
  std::string owner = requireOwner(c, kind);
  // No row deleted, whether the line never existed or the ingredient is unknown, answers 404.
  if (c.db().exec("DELETE FROM recipe_lines WHERE owner_kind = ? AND owner_id = ? AND ingredient_id = ?",
                  {kind, owner, c.param("ingredientId")}) == 0)
    throw ApiError(404, msg::kRecipeLineNotFound);
  return nullptr;
}
Json removeItemLine(Ctx& c) { return removeLine(c, "ITEM"); }
Json removeOptionLine(Ctx& c) { return removeLine(c, "OPTION"); }

// Makes a menu item its own stock article: the ingredient with the item's name is reused if it
// counts in COUNT, created otherwise, then the item gets a recipe line of 1 pc. An existing
// same-name MASS or VOLUME ingredient is a conflict.
Json selfStocked(Ctx& c) {
  std::string item = requireOwner(c, "ITEM");
  std::string name = c.db().q1("SELECT name FROM menu_items WHERE id = ?", {item})->s("name");
  auto ing = c.db().q1("SELECT * FROM ingredients WHERE org_id = ? AND name_key = ?", {c.org(), lower(name)});
  std::string ingId;
  if (ing) {
    if (ing->s("unit_family") != "COUNT") conflict(msg::kSelfStockedClash);
    ingId = ing->s("id");
  } else {
    ingId = newId("ing");
    c.db().exec("INSERT INTO ingredients (id, org_id, name, name_key, unit_family) VALUES (?, ?, ?, ?, 'COUNT')",
                {ingId, c.org(), name, lower(name)});
  }
  return putRecipeLine(c, "ITEM", item, ingId, 1, "pc");
}

// Levels and costs.
struct Level {
  // Base-unit quantity and threshold, zero when the store has no level row; unitCost is per base
  // unit and set only by a costed restock.
  double quantity = 0, threshold = 0;
  std::optional<double> unitCost;
};

Level levelOf(Ctx& c, const std::string& storeId, const std::string& ingId) {
  auto l = c.db().q1("SELECT * FROM stock_levels WHERE store_id = ? AND ingredient_id = ?", {storeId, ingId});
  if (!l) return {};
  return Level{l->d("quantity_base"), l->d("threshold_base"), l->od("unit_cost_base")};
}

// Converts to base units, with an unknown unit counting as factor 1; e.g. a factor of 1000 turns
// 2.5 into 2500.
double baseOf(const std::string& family, double qty, const std::string& unit) {
  return qty * unitFactor(family, unit).value_or(1);
}

// Uses the stored unit cost first; otherwise derives one from the composition, each component's
// base quantity divided by the parent's batch in base units, times that component's own unit cost.
// E.g. a batch of 1000 needing 200 of a component at 0.01 costs 200 / 1000 * 0.01 = 0.002 per
// parent base unit. Any uncosted component gives none.
std::optional<double> unitCost(Ctx& c, const std::string& storeId, const std::string& ingId, int depth = 0) {
  Level l = levelOf(c, storeId, ingId);
  if (l.unitCost) return l.unitCost;
  // Bounds recursion through deep or looped compositions.
  if (depth > 32) return std::nullopt;
  auto parent = c.db().q1("SELECT unit_family FROM ingredients WHERE id = ?", {ingId});
  auto comps = c.db().q(
      "SELECT ic.*, i.unit_family FROM ingredient_components ic JOIN ingredients i ON i.id = ic.component_id WHERE ic.parent_id = ?",
      {ingId});
  // No composition or no parent row gives no cost.
  if (comps.empty() || !parent) return std::nullopt;
  double sum = 0;
  for (auto& k : comps) {
    auto uc = unitCost(c, storeId, k.s("component_id"), depth + 1);
    if (!uc) return std::nullopt;
    double batch = baseOf(parent->s("unit_family"), k.d("per_quantity"), k.s("per_unit"));
    // A zero batch size would divide by zero, so it gives no cost.
    if (batch <= 0) return std::nullopt;
    sum += baseOf(k.s("unit_family"), k.d("quantity"), k.s("unit")) / batch * *uc;
  }
  return sum;
}

Json levelJson(Ctx& c, const std::string& storeId, const Row& i) {
  Level l = levelOf(c, storeId, i.s("id"));
  // displayUnit picks a unit from the quantity; e.g. a factor of 1000 shows 2500 base as 2.5,
  // rounded to three decimals.
  const UnitDef& du = displayUnit(i.s("unit_family"), l.quantity);
  Json j = {{"ingredientId", i.s("id")}, {"name", i.s("name")}, {"unitFamily", i.s("unit_family")}};
  if (!i.null("supplier_id"))
    if (auto s = c.db().q1("SELECT id, name FROM suppliers WHERE id = ?", {i.s("supplier_id")}))
      j["supplier"] = Json{{"id", s->s("id")}, {"name", s->s("name")}};
  j["displayQuantity"] = money(round3(l.quantity / du.factor));
  j["displayUnit"] = du.code;
  j["quantityBase"] = money(l.quantity);
  j["lowStockThresholdBase"] = money(l.threshold);
  // A zero threshold means no alert, so isLow needs a threshold above 0; a level equal to the
  // threshold counts as low.
  j["isLow"] = l.threshold > 0 && l.quantity <= l.threshold;
  // hasRecipe here means the ingredient has components, not recipe lines.
  j["hasRecipe"] = c.db().scalar("SELECT COUNT(*) FROM ingredient_components WHERE parent_id = ?", {i.s("id")}) > 0;
  return j;
}

Json levels(Ctx& c) {
  std::string storeId = queryStore(c);
  Json out = Json::array();
  for (auto& i : c.db().q("SELECT * FROM ingredients WHERE org_id = ? ORDER BY name_key, rowid", {c.org()}))
    out.push_back(levelJson(c, storeId, i));
  return out;
}

Json shoppingList(Ctx& c) {
  std::string storeId = queryStore(c);
  Json out = Json::array();
  for (auto& i : c.db().q("SELECT * FROM ingredients WHERE org_id = ? ORDER BY name_key, rowid", {c.org()})) {
    Level l = levelOf(c, storeId, i.s("id"));
    // Only low ingredients are listed, with the same rule as isLow.
    if (!(l.threshold > 0 && l.quantity <= l.threshold)) continue;
    // Suggests refilling to twice the threshold; e.g. threshold 500 and level 200 suggests 800,
    // and level -100 suggests 1100.
    double suggested = std::max(0.0, 2 * l.threshold - l.quantity);
    const UnitDef& du = displayUnit(i.s("unit_family"), suggested);
    Json j = {{"ingredientId", i.s("id")},
              {"ingredientName", i.s("name")},
              {"suggestedQuantity", money(round3(suggested / du.factor))},
              {"suggestedUnit", du.code}};
    if (!i.null("supplier_id"))
      if (auto s = c.db().q1("SELECT * FROM suppliers WHERE id = ?", {i.s("supplier_id")})) {
        Json sj = {{"id", s->s("id")}, {"name", s->s("name")}};
        if (!s->null("phone")) sj["phone"] = s->s("phone");
        j["supplier"] = sj;
      }
    out.push_back(j);
  }
  return out;
}

// Optional columns appear only when set; quantityBase is always present and signed, negative for
// removals.
Json movementJson(const Row& m) {
  Json j = {{"id", m.s("id")}, {"type", m.s("type")}, {"createdAt", isoFormat(m.i("created_at"))}};
  if (!m.null("quantity")) j["quantity"] = money(m.d("quantity"));
  if (!m.null("unit")) j["unit"] = m.s("unit");
  if (!m.null("total_cost")) j["totalCost"] = money(m.d("total_cost"));
  if (!m.null("supplier_name")) j["supplier"] = Json{{"name", m.s("supplier_name")}};
  if (!m.null("note")) j["note"] = m.s("note");
  j["quantityBase"] = money(m.d("quantity_base"));
  return j;
}

Json movements(Ctx& c) {
  Row i = requireIngredient(c, c.param("ingredientId"));
  std::string storeId = queryStore(c);
  Json out = Json::array();
  // Newest first, capped at the latest 200 movements.
  for (auto& m : c.db().q(
           "SELECT * FROM stock_movements WHERE store_id = ? AND ingredient_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 200",
           {storeId, i.s("id")}))
    out.push_back(movementJson(m));
  return out;
}

// Every stock change goes through here: it records the movement, then adds base (negative for
// removals) to the store level, creating that row with threshold 0 on first use. order_id is left
// NULL for all movements recorded here.
std::string addMovement(Ctx& c, const std::string& storeId, const std::string& ingId, const std::string& type,
                        std::optional<double> qty, std::optional<std::string> unit, double base,
                        std::optional<double> cost, std::optional<std::string> supplierName,
                        std::optional<std::string> note) {
  std::string id = newId("smv");
  c.db().exec(
      "INSERT INTO stock_movements (id, org_id, store_id, ingredient_id, type, quantity, unit, quantity_base, total_cost, "
      "supplier_name, note, order_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)",
      {id, c.org(), storeId, ingId, type, qty, unit, base, cost, supplierName, note, c.now});
  // The upsert keeps threshold and unit cost of an existing row and only adds to its quantity.
  c.db().exec(
      "INSERT INTO stock_levels (store_id, ingredient_id, quantity_base, threshold_base) VALUES (?, ?, ?, 0) "
      "ON CONFLICT (store_id, ingredient_id) DO UPDATE SET quantity_base = quantity_base + excluded.quantity_base",
      {storeId, ingId, base});
  return id;
}

Json movementOut(Ctx& c, const std::string& id) {
  return movementJson(*c.db().q1("SELECT * FROM stock_movements WHERE id = ?", {id}));
}

struct StockIn {
  std::string storeId;
  Row ingredient;
};

// storeId is checked before ingredientId, so a store error answers before an unknown ingredient.
StockIn readTarget(Ctx& c) {
  Body b = c.body();
  std::string storeId = b.str("storeId", kNameMax);
  requireStore(c, storeId);
  return StockIn{storeId, requireIngredient(c, b.str("ingredientId", kNameMax))};
}

std::optional<std::string> readNote(const Body& b, const char* key = "note") {
  auto n = b.optStr(key, kNoteMax);
  if (n && trim(*n).empty()) n.reset();
  return n;
}

Json restock(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  double factor = factorOf(t.ingredient, unit);
  // Cost is a total or per entered unit, never both; unitCost is multiplied by qty into a total.
  if (b.has("totalCost") && b.has("unitCost")) bad(msg::kCostInvalid);
  std::optional<double> cost;
  if (b.has("totalCost")) cost = b.numMsg("totalCost", msg::kCostInvalid, 0, true);
  if (b.has("unitCost")) cost = *b.numMsg("unitCost", msg::kCostInvalid, 0, true) * qty;
  std::optional<std::string> supplierName;
  if (auto sid = b.optStr("supplierId", kNameMax)) supplierName = requireSupplier(c, *sid).s("name");
  // base is the restocked quantity in base units, also the divisor of the unit cost below.
  double base = qty * factor;
  std::string id = addMovement(c, t.storeId, t.ingredient.s("id"), "RESTOCK", qty, unit, base, cost, supplierName, readNote(b));
  // The level's unit cost becomes this restock's cost per base unit, replacing rather than
  // averaging; e.g. 10 for 5 of a unit with factor 1000 stores 10 / 5000 = 0.002. A restock
  // without cost leaves the previous value.
  if (cost)
    c.db().exec("UPDATE stock_levels SET unit_cost_base = ? WHERE store_id = ? AND ingredient_id = ?",
                {*cost / base, t.storeId, t.ingredient.s("id")});
  return movementOut(c, id);
}

// Sets an absolute level by recording the difference; e.g. level 1200 and a new 1000 record -200,
// while a missing level row counts as 0.
Json adjust(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  double qty = *b.numMsg("newQuantity", msg::kQuantityInvalid, 0, true);
  std::string unit = b.str("unit", 10);
  double base = qty * factorOf(t.ingredient, unit);
  // The old level is read just before the movement, so the recorded difference brings the level
  // exactly to the new value.
  double old = levelOf(c, t.storeId, t.ingredient.s("id")).quantity;
  return movementOut(c, addMovement(c, t.storeId, t.ingredient.s("id"), "ADJUSTMENT", qty, unit, base - old,
                                    std::nullopt, std::nullopt, readNote(b)));
}

// A loss needs a non-blank reason, stored trimmed in the note column, and subtracts qty times the
// unit factor.
Json loss(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  double factor = factorOf(t.ingredient, unit);
  auto reason = readNote(b, "reason");
  if (!reason) bad(msg::kReasonRequired);
  // The recorded quantity stays as entered and positive; only quantity_base carries the minus
  // sign.
  return movementOut(c, addMovement(c, t.storeId, t.ingredient.s("id"), "LOSS", qty, unit, -qty * factor, std::nullopt,
                                    std::nullopt, trim(*reason)));
}

// Stored in base units; a new level row starts at quantity 0, while an existing row keeps its
// quantity and cost.
Json threshold(Ctx& c) {
  Body b = c.body();
  StockIn t = readTarget(c);
  double v = *b.numMsg("threshold", msg::kQuantityInvalid, 0, true);
  std::string unit = b.str("unit", 10);
  double base = v * factorOf(t.ingredient, unit);
  c.db().exec(
      "INSERT INTO stock_levels (store_id, ingredient_id, quantity_base, threshold_base) VALUES (?, ?, 0, ?) "
      "ON CONFLICT (store_id, ingredient_id) DO UPDATE SET threshold_base = excluded.threshold_base",
      {t.storeId, t.ingredient.s("id"), base});
  return levelJson(c, t.storeId, t.ingredient);
}

Json componentJson(const Row& r) {
  return Json{{"componentIngredientId", r.s("component_id")},
              {"componentIngredient", Json{{"name", r.s("name")}}},
              {"perQuantity", money(r.d("per_quantity"))},
              {"perUnit", r.s("per_unit")},
              {"quantity", money(r.d("quantity"))},
              {"unit", r.s("unit")}};
}

Json components(Ctx& c) {
  Row p = requireIngredient(c, c.param("ingredientId"));
  Json out = Json::array();
  for (auto& r : c.db().q(
           "SELECT ic.*, i.name FROM ingredient_components ic JOIN ingredients i ON i.id = ic.component_id "
           "WHERE ic.parent_id = ? ORDER BY ic.rowid",
           {p.s("id")}))
    out.push_back(componentJson(r));
  return out;
}

// Depth-first walk down component links from `from`, true once `target` is met; seen stops
// revisits so a shared or looped branch ends.
bool reaches(Ctx& c, const std::string& from, const std::string& target) {
  std::set<std::string> seen;
  std::function<bool(const std::string&)> walk = [&](const std::string& id) {
    if (id == target) return true;
    if (!seen.insert(id).second) return false;
    for (auto& r : c.db().q("SELECT component_id FROM ingredient_components WHERE parent_id = ?", {id}))
      if (walk(r.s("component_id"))) return true;
    return false;
  };
  return walk(from);
}

Json setComponent(Ctx& c) {
  Row p = requireIngredient(c, c.param("ingredientId"));
  Body b = c.body();
  // The component must be another ingredient of the organisation; a self link is refused before
  // the cycle walk.
  Row comp = requireIngredient(c, b.str("componentIngredientId", kNameMax));
  if (comp.s("id") == p.s("id")) bad(msg::kSelfComposition);
  double perQ = positive(b, "perQuantity");
  std::string perUnit = b.str("perUnit", 10);
  // perUnit must fit the parent's family and unit the component's: the row reads as quantity of
  // component per perQuantity of parent, each in its own unit.
  factorOf(p, perUnit);
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  factorOf(comp, unit);
  // Adding comp under p is circular when p is already reachable from comp; e.g. with A made from
  // B, making B from A is refused.
  if (reaches(c, comp.s("id"), p.s("id")))
    conflict("Composition circulaire : " + p.s("name") + " entre déjà dans la composition de " + comp.s("name"));
  // One row per parent and component: posting the pair again replaces its amounts and units.
  c.db().exec(
      "INSERT INTO ingredient_components (parent_id, component_id, per_quantity, per_unit, quantity, unit) "
      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (parent_id, component_id) DO UPDATE SET per_quantity = excluded.per_quantity, "
      "per_unit = excluded.per_unit, quantity = excluded.quantity, unit = excluded.unit",
      {p.s("id"), comp.s("id"), perQ, perUnit, qty, unit});
  return componentJson(*c.db().q1(
      "SELECT ic.*, i.name FROM ingredient_components ic JOIN ingredients i ON i.id = ic.component_id "
      "WHERE ic.parent_id = ? AND ic.component_id = ?",
      {p.s("id"), comp.s("id")}));
}

Json removeComponent(Ctx& c) {
  Row p = requireIngredient(c, c.param("ingredientId"));
  // Zero rows deleted answers 404.
  if (c.db().exec("DELETE FROM ingredient_components WHERE parent_id = ? AND component_id = ?",
                  {p.s("id"), c.param("componentIngredientId")}) == 0)
    notFound("Composant");
  return nullptr;
}

// The body must repeat the route's ingredientId. The yield adds the produced base quantity, then
// each component is consumed in proportion to its batch; e.g. a batch of 1000 using 600 of a
// component, producing 2500, consumes 2500 / 1000 * 600 = 1500.
Json produce(Ctx& c) {
  Row p = requireIngredient(c, c.param("ingredientId"));
  Body b = c.body();
  std::string storeId = b.str("storeId", kNameMax);
  requireStore(c, storeId);
  if (b.str("ingredientId", kNameMax) != p.s("id")) bad(msg::kIngredientMismatch);
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  double base = qty * factorOf(p, unit);
  auto note = readNote(b);
  auto comps = c.db().q(
      "SELECT ic.*, i.unit_family FROM ingredient_components ic JOIN ingredients i ON i.id = ic.component_id "
      "WHERE ic.parent_id = ? ORDER BY ic.rowid",
      {p.s("id")});
  // Producing needs a composition, else a conflict before any movement.
  if (comps.empty()) conflict(msg::kNoComposition);
  std::string family = p.s("unit_family");
  // Yield and consume movements carry base quantities, labelled with each family's first unit.
  std::string baseUnit = unitsOf(family).front().code;
  std::string yield = addMovement(c, storeId, p.s("id"), "PRODUCTION_YIELD", base, baseUnit, base, std::nullopt, std::nullopt, note);
  for (auto& k : comps) {
    double batch = baseOf(family, k.d("per_quantity"), k.s("per_unit"));
    double used = base / batch * baseOf(k.s("unit_family"), k.d("quantity"), k.s("unit"));
    addMovement(c, storeId, k.s("component_id"), "PRODUCTION_CONSUME", used, unitsOf(k.s("unit_family")).front().code,
                -used, std::nullopt, std::nullopt, note);
  }
  return movementOut(c, yield);
}

// How many uses the current level allows, counting a negative level as 0: whole menu items and
// options from their recipe lines, and for each parent it goes into, whole batches times the
// parent's perQuantity in perUnit. E.g. level 2500 and a line of 200 gives floor(12.5) = 12.
Json yields(Ctx& c) {
  Row ing = requireIngredient(c, c.param("ingredientId"));
  std::string storeId = queryStore(c);
  double q = std::max(0.0, levelOf(c, storeId, ing.s("id")).quantity);
  std::string family = ing.s("unit_family");
  Json out = Json::array();
  auto add = [&](const std::string& sql) {
    for (auto& r : c.db().q(sql, {ing.s("id"), c.org()})) {
      // Lines with a zero base quantity are skipped to avoid dividing by zero.
      double per = baseOf(family, r.d("quantity"), r.s("unit"));
      if (per > 0) out.push_back(Json{{"label", r.s("label")}, {"possibleQuantity", static_cast<int64_t>(std::floor(q / per))}});
    }
  };
  add("SELECT m.name AS label, r.quantity, r.unit FROM recipe_lines r JOIN menu_items m ON m.id = r.owner_id "
      "WHERE r.owner_kind = 'ITEM' AND r.ingredient_id = ? AND m.org_id = ? ORDER BY m.name COLLATE NOCASE");
  add("SELECT o.name AS label, r.quantity, r.unit FROM recipe_lines r JOIN modifier_options o ON o.id = r.owner_id "
      "JOIN modifier_groups g ON g.id = o.group_id WHERE r.owner_kind = 'OPTION' AND r.ingredient_id = ? AND g.org_id = ? "
      "ORDER BY o.name COLLATE NOCASE");
  // Unlike the recipe yields, composition yields are answered in the parent's perUnit through
  // money, not as an integer count.
  for (auto& r : c.db().q(
           "SELECT p.name, ic.quantity, ic.unit, ic.per_quantity, ic.per_unit FROM ingredient_components ic "
           "JOIN ingredients p ON p.id = ic.parent_id WHERE ic.component_id = ? AND p.org_id = ? ORDER BY p.name_key",
           {ing.s("id"), c.org()})) {
    double per = baseOf(family, r.d("quantity"), r.s("unit"));
    if (per <= 0) continue;
    // E.g. 600 per batch of 1 perUnit with level 2500 gives floor(4.17) * 1 = 4.
    out.push_back(Json{{"label", r.s("name")},
                       {"possibleQuantity", money(std::floor(q / per) * r.d("per_quantity"))},
                       {"unit", r.s("per_unit")}});
  }
  return out;
}

// Sums each recipe line's base quantity times the ingredient's unit cost in this store,
// composition-derived if needed; ingredients without one are listed as missing and add nothing.
// The suggested price aims at a 30% food cost rounded to a whole number: cost 3.40 gives 3.40 /
// 0.30 = 11.33, answered as 11.
Json itemCost(Ctx& c) {
  std::string item = requireOwner(c, "ITEM");
  std::string storeId = queryStore(c);
  auto lines = c.db().q(
      "SELECT r.*, i.name, i.unit_family FROM recipe_lines r JOIN ingredients i ON i.id = r.ingredient_id "
      "WHERE r.owner_kind = 'ITEM' AND r.owner_id = ? ORDER BY i.name_key",
      {item});
  double cost = 0;
  Json missing = Json::array();
  for (auto& l : lines) {
    auto uc = unitCost(c, storeId, l.s("ingredient_id"));
    // An ingredient with neither a stored cost nor a fully costed composition is missing.
    if (uc) cost += baseOf(l.s("unit_family"), l.d("quantity"), l.s("unit")) * *uc;
    else missing.push_back(l.s("name"));
  }
  // Rounded to cents before pricing, so the suggestion follows the answered cost.
  cost = std::round(cost * 100) / 100;
  // No recipe or a zero cost answers suggestedPrice null.
  bool has = !lines.empty();
  return Json{{"hasRecipe", has},
              {"complete", missing.empty()},
              {"missingIngredients", missing},
              {"costPrice", money(cost)},
              {"suggestedPrice", has && cost > 0 ? Json(static_cast<int64_t>(std::floor(cost / 0.30 + 0.5))) : Json(nullptr)},
              {"targetFoodCostRatio", 0.30}};
}

}  // namespace

// Members may read, restock and produce; every other write needs Access::Admin.
std::vector<RouteSpec> stockRoutes() {
  return {
      {Method::Get, "/stock/units", Access::Member, Env::Data, units},
      {Method::Get, "/stock/ingredients", Access::Member, Env::Data, listIngredients},
      {Method::Post, "/stock/ingredients", Access::Admin, Env::Data, createIngredient},
      {Method::Patch, "/stock/ingredients/{ingredientId}", Access::Admin, Env::Data, updateIngredient},
      {Method::Delete, "/stock/ingredients/{ingredientId}", Access::Admin, Env::Data, deleteIngredient},
      {Method::Get, "/stock/suppliers", Access::Member, Env::Data, listSuppliers},
      {Method::Post, "/stock/suppliers", Access::Admin, Env::Data, createSupplier},
      {Method::Patch, "/stock/suppliers/{supplierId}", Access::Admin, Env::Data, updateSupplier},
      {Method::Delete, "/stock/suppliers/{supplierId}", Access::Admin, Env::Data, deleteSupplier},
      {Method::Get, "/stock/menu-items/{itemId}/ingredients", Access::Member, Env::Data, itemLines},
      {Method::Post, "/stock/menu-items/{itemId}/ingredients", Access::Admin, Env::Data, setItemLine},
      {Method::Delete, "/stock/menu-items/{itemId}/ingredients/{ingredientId}", Access::Admin, Env::Data, removeItemLine},
      {Method::Post, "/stock/menu-items/{itemId}/self-stocked", Access::Admin, Env::Data, selfStocked},
      {Method::Get, "/stock/modifier-options/{optionId}/ingredients", Access::Member, Env::Data, optionLines},
      {Method::Post, "/stock/modifier-options/{optionId}/ingredients", Access::Admin, Env::Data, setOptionLine},
      {Method::Delete, "/stock/modifier-options/{optionId}/ingredients/{ingredientId}", Access::Admin, Env::Data, removeOptionLine},
      {Method::Get, "/stock/levels", Access::Member, Env::Data, levels},
      {Method::Get, "/stock/shopping-list", Access::Member, Env::Data, shoppingList},
      {Method::Get, "/stock/ingredients/{ingredientId}/movements", Access::Member, Env::Data, movements},
      {Method::Post, "/stock/restock", Access::Member, Env::Data, restock},
      {Method::Post, "/stock/adjust", Access::Admin, Env::Data, adjust},
      {Method::Post, "/stock/loss", Access::Admin, Env::Data, loss},
      {Method::Post, "/stock/threshold", Access::Admin, Env::Data, threshold},
      {Method::Get, "/stock/ingredients/{ingredientId}/components", Access::Member, Env::Data, components},
      {Method::Post, "/stock/ingredients/{ingredientId}/components", Access::Admin, Env::Data, setComponent},
      {Method::Delete, "/stock/ingredients/{ingredientId}/components/{componentIngredientId}", Access::Admin, Env::Data, removeComponent},
      {Method::Post, "/stock/ingredients/{ingredientId}/produce", Access::Member, Env::Data, produce},
      {Method::Get, "/stock/ingredients/{ingredientId}/yield-estimates", Access::Member, Env::Data, yields},
      {Method::Get, "/stock/menu-items/{itemId}/cost", Access::Member, Env::Data, itemCost},
  };
}

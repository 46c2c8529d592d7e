// Stock: recipes of items and options, ingredient compositions, yields and costs.
#include <cmath>
#include <functional>
#include <set>

#include "domains/catalogue.hpp"
#include "domains/domains.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_store.hpp"
#include "rules/stock_math.hpp"
#include "rules/units.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Recipe lines of an item (ITEM) or an option (OPTION).
std::string requireOwner(Ctx& c, const std::string& kind) {
  // ITEM resolves the path's itemId through requireItem. Any other kind resolves optionId, which
  // is accepted only when its modifier group belongs to the caller's org; otherwise the answer is
  // "Option" not found.
  if (kind == "ITEM") return requireItem(c, c.param("itemId")).s("id");
  auto r = c.db().q1(
      "SELECT o.id FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id WHERE o.id = ? AND g.org_id = ?",
      {c.param("optionId"), c.org()});
  if (!r) notFound("Option");
  return r->s("id");
}

// Expects a recipe_lines row joined with the ingredient's name.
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

// Sets one recipe line and answers it as stored.
Json putRecipeLine(Ctx& c, const std::string& kind, const std::string& owner, const std::string& ingId, double qty,
                   const std::string& unit) {
  // One line per owner and ingredient: posting the same ingredient again replaces its quantity and
  // unit instead of adding a second line.
  c.db().exec(
      "INSERT INTO recipe_lines (owner_kind, owner_id, ingredient_id, quantity, unit) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (owner_kind, owner_id, ingredient_id) DO UPDATE SET quantity = excluded.quantity, unit = excluded.unit",
      {kind, owner, ingId, qty, unit});
  // The row just upserted is read back with its ingredient name, so the response matches what is
  // stored.
  return recipeJson(*c.db().q1(
      "SELECT r.*, i.name FROM recipe_lines r JOIN ingredients i ON i.id = r.ingredient_id "
      "WHERE r.owner_kind = ? AND r.owner_id = ? AND r.ingredient_id = ?",
      {kind, owner, ingId}));
}

// The ingredient must resolve in scope, the quantity must be positive and the unit is capped at 10
// characters. factorOf is called to validate the unit against the ingredient; its returned value
// is not used.
Json upsertRecipe(Ctx& c, const std::string& kind, const std::string& owner) {
  Body b = c.body();
  Row ing = requireIngredient(c, b.str("ingredientId", kNameMax));
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  factorOf(ing, unit);
  return putRecipeLine(c, kind, owner, ing.s("id"), qty, unit);
}

// Each wrapper fixes the owner kind. requireOwner runs before the body is read, so an unknown item
// or option fails first.
Json itemLines(Ctx& c) { return recipeLines(c, "ITEM", requireOwner(c, "ITEM")); }

Json setItemLine(Ctx& c) { return upsertRecipe(c, "ITEM", requireOwner(c, "ITEM")); }

Json optionLines(Ctx& c) { return recipeLines(c, "OPTION", requireOwner(c, "OPTION")); }

Json setOptionLine(Ctx& c) { return upsertRecipe(c, "OPTION", requireOwner(c, "OPTION")); }

Json removeLine(Ctx& c, const std::string& kind) {
  std::string owner = requireOwner(c, kind);
  // exec returns the number of deleted rows; zero means there was no such line, which is answered
  // with a 404.
  if (c.db().exec("DELETE FROM recipe_lines WHERE owner_kind = ? AND owner_id = ? AND ingredient_id = ?",
                  {kind, owner, c.param("ingredientId")}) == 0)
    throw ApiError(404, msg::kRecipeLineNotFound);
  return nullptr;
}

Json removeItemLine(Ctx& c) { return removeLine(c, "ITEM"); }

Json removeOptionLine(Ctx& c) { return removeLine(c, "OPTION"); }

// Makes a menu item count as its own stock. It finds an ingredient whose name_key matches the item
// name case-insensitively, or creates a COUNT ingredient with that name. It then sets a recipe
// line of 1 "pc". A same-named ingredient in another family is a conflict.
Json selfStocked(Ctx& c) {
  std::string item = requireOwner(c, "ITEM");
  // requireOwner has already confirmed the item exists, so the name lookup is read directly.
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
  // Repeating the call keeps a single line, reset to 1 pc.
  return putRecipeLine(c, "ITEM", item, ingId, 1, "pc");
}

Json componentJson(const Row& r) {
  return Json{{"componentIngredientId", r.s("component_id")},
              {"componentIngredient", Json{{"name", r.s("name")}}},
              {"perQuantity", money(r.d("per_quantity"))},
              {"perUnit", r.s("per_unit")},
              {"quantity", money(r.d("quantity"))},
              {"unit", r.s("unit")}};
}

// Components are listed in the order they were added.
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

// Depth-first walk along composition links, starting at from; returns true once target is met. It
// costs one query per visited ingredient.
bool reaches(Ctx& c, const std::string& from, const std::string& target) {
  std::set<std::string> seen;
  std::function<bool(const std::string&)> walk = [&](const std::string& id) {
    if (id == target) return true;
    // The seen set skips ingredients already visited, so shared sub-components are walked once and
    // any existing loop terminates.
    if (!seen.insert(id).second) return false;
    for (auto& r : c.db().q("SELECT component_id FROM ingredient_components WHERE parent_id = ?", {id}))
      if (walk(r.s("component_id"))) return true;
    return false;
  };
  return walk(from);
}

// Stores a ratio: perQuantity of the parent, in perUnit, takes quantity of the component, in unit.
// Each unit is checked against its own ingredient.
Json setComponent(Ctx& c) {
  Row p = requireIngredient(c, c.param("ingredientId"));
  Body b = c.body();
  Row comp = requireIngredient(c, b.str("componentIngredientId", kNameMax));
  // A direct self-reference is rejected before the graph walk.
  if (comp.s("id") == p.s("id")) bad(msg::kSelfComposition);
  double perQ = positive(b, "perQuantity");
  std::string perUnit = b.str("perUnit", 10);
  factorOf(p, perUnit);
  double qty = positive(b, "quantity");
  std::string unit = b.str("unit", 10);
  factorOf(comp, unit);
  // Adding parent→component closes a loop if the parent is already reachable from the component.
  // For example, if B is made from A, adding A made from B walks from B, reaches A, and is
  // refused.
  if (reaches(c, comp.s("id"), p.s("id")))
    conflict("Composition circulaire : " + p.s("name") + " entre déjà dans la composition de " + comp.s("name"));
  // Keyed on (parent, component), so setting an existing pair replaces its ratio.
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
  // Answers "Composant" not found when no such link exists.
  if (c.db().exec("DELETE FROM ingredient_components WHERE parent_id = ? AND component_id = ?",
                  {p.s("id"), c.param("componentIngredientId")}) == 0)
    notFound("Composant");
  return nullptr;
}

// Returns the store level's unit cost when one is recorded. Otherwise it composes one from the
// components, each of which is costed the same way recursively. A component without a cost reaches
// composedUnitCost as an empty value.
std::optional<double> unitCost(Ctx& c, const std::string& storeId, const std::string& ingId, int depth = 0) {
  Level l = levelOf(c, storeId, ingId);
  if (l.unitCost) return l.unitCost;
  // A recorded cost is still returned at any depth, but composition stops past depth 32, that is,
  // on the 34th nested level.
  if (depth > 32) return std::nullopt;
  auto parent = c.db().q1("SELECT unit_family FROM ingredients WHERE id = ?", {ingId});
  auto comps = c.db().q(
      "SELECT ic.*, i.unit_family FROM ingredient_components ic JOIN ingredients i ON i.id = ic.component_id WHERE ic.parent_id = ?",
      {ingId});
  // Returns empty when there is no recorded cost and either no components or no such ingredient.
  if (comps.empty() || !parent) return std::nullopt;
  std::vector<ComponentUse> uses;
  for (auto& k : comps)
    uses.push_back(ComponentUse{baseOf(parent->s("unit_family"), k.d("per_quantity"), k.s("per_unit")),
                                baseOf(k.s("unit_family"), k.d("quantity"), k.s("unit")),
                                unitCost(c, storeId, k.s("component_id"), depth + 1)});
  return composedUnitCost(uses);
}

// Estimates what current stock allows. Item and option recipe lines give counts from
// possibleUnits; parent compositions give batch counts from possibleBatches, labelled with the
// parent's per_unit.
Json yields(Ctx& c) {
  Row ing = requireIngredient(c, c.param("ingredientId"));
  std::string storeId = queryStore(c);
  // Negative stock is treated as zero.
  double q = std::max(0.0, levelOf(c, storeId, ing.s("id")).quantity);
  std::string family = ing.s("unit_family");
  Json out = Json::array();
  auto add = [&](const std::string& sql) {
    for (auto& r : c.db().q(sql, {ing.s("id"), c.org()})) {
      // Owners for which possibleUnits returns empty are omitted.
      if (auto n = possibleUnits(q, baseOf(family, r.d("quantity"), r.s("unit"))))
        out.push_back(Json{{"label", r.s("label")}, {"possibleQuantity", *n}});
    }
  };
  add("SELECT m.name AS label, r.quantity, r.unit FROM recipe_lines r JOIN menu_items m ON m.id = r.owner_id "
      "WHERE r.owner_kind = 'ITEM' AND r.ingredient_id = ? AND m.org_id = ? ORDER BY m.name COLLATE NOCASE");
  add("SELECT o.name AS label, r.quantity, r.unit FROM recipe_lines r JOIN modifier_options o ON o.id = r.owner_id "
      "JOIN modifier_groups g ON g.id = o.group_id WHERE r.owner_kind = 'OPTION' AND r.ingredient_id = ? AND g.org_id = ? "
      "ORDER BY o.name COLLATE NOCASE");
  for (auto& r : c.db().q(
           "SELECT p.name, ic.quantity, ic.unit, ic.per_quantity, ic.per_unit FROM ingredient_components ic "
           "JOIN ingredients p ON p.id = ic.parent_id WHERE ic.component_id = ? AND p.org_id = ? ORDER BY p.name_key",
           {ing.s("id"), c.org()})) {
    // Each batch consumes this ingredient's amount per batch, converted to base units, and yields
    // per_quantity of the parent.
    auto batches = possibleBatches(q, baseOf(family, r.d("quantity"), r.s("unit")), r.d("per_quantity"));
    if (!batches) continue;
    out.push_back(Json{{"label", r.s("name")}, {"possibleQuantity", money(*batches)}, {"unit", r.s("per_unit")}});
  }
  return out;
}

// Costs an item's recipe for a store. Each line is converted to base units and paired with the
// ingredient's unit cost, recorded or composed. complete is true only when no ingredient is
// reported missing.
Json itemCost(Ctx& c) {
  std::string item = requireOwner(c, "ITEM");
  std::string storeId = queryStore(c);
  auto lines = c.db().q(
      "SELECT r.*, i.name, i.unit_family FROM recipe_lines r JOIN ingredients i ON i.id = r.ingredient_id "
      "WHERE r.owner_kind = 'ITEM' AND r.owner_id = ? ORDER BY i.name_key",
      {item});
  std::vector<CostLine> costLines;
  for (auto& l : lines)
    costLines.push_back(CostLine{l.s("name"), baseOf(l.s("unit_family"), l.d("quantity"), l.s("unit")),
                                 unitCost(c, storeId, l.s("ingredient_id"))});
  RecipeCost cost = recipeCost(costLines);
  return Json{{"hasRecipe", cost.hasRecipe},
              {"complete", cost.missing.empty()},
              {"missingIngredients", cost.missing},
              {"costPrice", money(cost.costPrice)},
              {"suggestedPrice", cost.suggestedPrice ? Json(*cost.suggestedPrice) : Json(nullptr)},
              {"targetFoodCostRatio", kTargetFoodCostRatio}};
}

}  // namespace

// None of these routes is wrapped in keyed<>. Reads need Member access and changes need Admin.
std::vector<RouteSpec> recipeRoutes() {
  return {
      {Method::Get, "/stock/menu-items/{itemId}/ingredients", Access::Member, Env::Data, itemLines},
      {Method::Post, "/stock/menu-items/{itemId}/ingredients", Access::Admin, Env::Data, setItemLine},
      {Method::Delete, "/stock/menu-items/{itemId}/ingredients/{ingredientId}", Access::Admin, Env::Data, removeItemLine},
      {Method::Post, "/stock/menu-items/{itemId}/self-stocked", Access::Admin, Env::Data, selfStocked},
      {Method::Get, "/stock/modifier-options/{optionId}/ingredients", Access::Member, Env::Data, optionLines},
      {Method::Post, "/stock/modifier-options/{optionId}/ingredients", Access::Admin, Env::Data, setOptionLine},
      {Method::Delete, "/stock/modifier-options/{optionId}/ingredients/{ingredientId}", Access::Admin, Env::Data, removeOptionLine},
      {Method::Get, "/stock/ingredients/{ingredientId}/components", Access::Member, Env::Data, components},
      {Method::Post, "/stock/ingredients/{ingredientId}/components", Access::Admin, Env::Data, setComponent},
      {Method::Delete, "/stock/ingredients/{ingredientId}/components/{componentIngredientId}", Access::Admin, Env::Data, removeComponent},
      {Method::Get, "/stock/ingredients/{ingredientId}/yield-estimates", Access::Member, Env::Data, yields},
      {Method::Get, "/stock/menu-items/{itemId}/cost", Access::Member, Env::Data, itemCost},
  };
}

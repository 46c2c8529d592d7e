/*
 * Turns a sale into stock movements and undoes them on cancel. stockOnSale keeps only menu items
 * and options that belong to the caller's organisation. It sums their recipe lines per ingredient
 * in base units through addRecipe, then writes one negative movement per ingredient through move.
 * stockOnCancel mirrors every SALE_DEDUCTION of the order as a SALE_RESTORE with the opposite
 * sign. It does nothing once any restore exists for that order.
 */
#include "domains/stock/stock_hooks.hpp"

#include <cmath>
#include <map>

#include "domains/stock/stock_store.hpp"
#include "rules/units.hpp"

namespace {

// Adds the owner's recipe lines, scaled by the sold quantity, into perIngredient, in base units.
// `order` gets each ingredient id the first time it appears, so movements follow first appearance,
// and within one recipe that is name_key order. A line whose unit has no factor in its
// ingredient's family is skipped. For example, with factor f, a line of 0.2 sold 3 times adds
// 0.6·f.
void addRecipe(Ctx& c, const std::string& kind, const std::string& owner, int64_t quantity,
               std::map<std::string, double>& perIngredient, std::vector<std::string>& order) {
  for (auto& r : c.db().q(
           "SELECT r.ingredient_id, r.quantity, r.unit, i.unit_family FROM recipe_lines r "
           "JOIN ingredients i ON i.id = r.ingredient_id WHERE r.owner_kind = ? AND r.owner_id = ? AND i.org_id = ? "
           "ORDER BY i.name_key",
           {kind, owner, c.org()})) {
    auto f = unitFactor(r.s("unit_family"), r.s("unit"));
    if (!f) continue;
    std::string ing = r.s("ingredient_id");
    if (!perIngredient.count(ing)) order.push_back(ing);
    perIngredient[ing] += r.d("quantity") * *f * static_cast<double>(quantity);
  }
}

// The movement's displayed unit is the first unit of the ingredient's family, or of COUNT when the
// ingredient row is gone. quantity holds the magnitude of base, while quantity_base keeps the sign
// that moves the level.
void move(Ctx& c, const std::string& storeId, const std::string& ingredientId, const std::string& type, double base,
          const std::string& note, const std::string& orderId) {
  auto fam = c.db().q1("SELECT unit_family FROM ingredients WHERE id = ?", {ingredientId});
  std::string unit = unitsOf(fam ? fam->s("unit_family") : "COUNT").front().code;
  addMovement(c, storeId, ingredientId, type, std::fabs(base), unit, base, std::nullopt, std::nullopt, note, orderId);
}

}  // namespace

void stockOnSale(Ctx& c, const std::string& orderId, const std::string& storeId, const std::string& reference,
                 const std::vector<SaleLine>& lines) {
  std::map<std::string, double> per;
  std::vector<std::string> order;
  for (const auto& l : lines) {
    if (c.db().q1("SELECT id FROM menu_items WHERE id = ? AND org_id = ?", {l.menuItemId, c.org()}))
      addRecipe(c, "ITEM", l.menuItemId, l.quantity, per, order);
    for (const auto& o : l.optionIds)
      if (c.db().q1("SELECT o.id FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id "
                    "WHERE o.id = ? AND g.org_id = ?",
                    {o, c.org()}))
        addRecipe(c, "OPTION", o, l.quantity, per, order);
  }
  // Ingredients whose total came to zero get no movement. Totals are negated so the level goes
  // down.
  for (const auto& ing : order)
    if (per[ing] != 0) move(c, storeId, ing, "SALE_DEDUCTION", -per[ing], reference, orderId);
}

void stockOnCancel(Ctx& c, const std::string& orderId) {
  // A second cancel finds the earlier restore and returns, so stock is restored once per order.
  if (c.db().q1("SELECT id FROM stock_movements WHERE order_id = ? AND type = 'SALE_RESTORE'", {orderId})) return;
  auto ref = c.db().q1("SELECT reference FROM orders WHERE id = ?", {orderId});
  // Each restore negates its deduction's signed base, so levels come back by the same amounts.
  // ORDER BY rowid replays them in the order they were written. The note is "Annulation " followed
  // by the order reference, or the bare prefix if the order row is missing.
  for (auto& m : c.db().q(
           "SELECT store_id, ingredient_id, quantity_base FROM stock_movements WHERE order_id = ? AND type = 'SALE_DEDUCTION' "
           "ORDER BY rowid",
           {orderId}))
    move(c, m.s("store_id"), m.s("ingredient_id"), "SALE_RESTORE", -m.d("quantity_base"),
         "Annulation " + (ref ? ref->s("reference") : ""), orderId);
}

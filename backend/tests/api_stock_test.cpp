// Stock: levels, movements, costs, compositions and the effects of sales.
#include <gtest/gtest.h>

#include "rules/units.hpp"
#include "support/demo_test.hpp"

namespace {

// unitFactor gives the number of base units in one unit of a family. Here that is 1000 for kg in
// MASS and 10 for cl in VOLUME. It is empty for a unit outside the family, such as litres for
// mass.
TEST(Units, ConversionAndDisplay) {
  EXPECT_EQ(unitFactor("MASS", "kg").value_or(0), 1000);
  EXPECT_EQ(unitFactor("VOLUME", "cl").value_or(0), 10);
  EXPECT_FALSE(unitFactor("MASS", "l").has_value());
  // displayUnit chooses the unit by size. 999 stays in g, 1000 and 1500 switch to kg, 0 stays in
  // g, and -1500 also gives kg, so the sign does not decide.
  for (auto [base, unit] : std::vector<std::pair<double, std::string>>{{999, "g"}, {1000, "kg"}, {1500, "kg"}, {0, "g"}, {-1500, "kg"}})
    EXPECT_EQ(displayUnit("MASS", base).code, unit) << base;
  EXPECT_EQ(displayUnit("VOLUME", 150).code, "cl");
}

// Fixture over the Analakely store. Each helper makes a fresh request and looks up, by name, an
// ingredient id, one stock level, a menu item id or an item's cost.
class StockTest : public DemoStoreTest {
 protected:
  // Loaded once when the fixture is built, so an ingredient created later in a test cannot be
  // found through ing().
  Json ingredients = api.get("/api/stock/ingredients", staff).json["data"];
  std::string ing(const std::string& name) { return Api::idByName(ingredients, name); }
  // Fetches every level again on each call, so the result reflects the latest movements. Throws
  // when the name is absent.
  Json level(const std::string& name) {
    Json all = api.get("/api/stock/levels?storeId=" + analakely, staff).json["data"];
    for (auto& l : all)
      if (l["name"] == name) return l;
    throw std::runtime_error("no level " + name);
  }
  // Walks every category of the menu, which sits under result rather than data, and returns the
  // first item with that name.
  std::string item(const std::string& name) {
    Json menu = api.get("/api/menu", admin).json["result"];
    for (auto& c : menu)
      for (auto& i : c["items"])
        if (i["name"] == name) return i["id"];
    throw std::runtime_error("no item " + name);
  }
  Json cost(const std::string& name) {
    return api.get("/api/stock/menu-items/" + item(name) + "/cost?storeId=" + analakely, staff).json["data"];
  }
};

TEST_F(StockTest, SeededLevelsAndCosts) {
  // Levels are stored in base units and shown in the display unit. The 9.5 kg here is the 9500 g
  // that the production test starts from.
  EXPECT_EQ(level("Farine de froment")["displayQuantity"], 9.5);
  EXPECT_EQ(level("Farine de froment")["displayUnit"], "kg");
  EXPECT_EQ(level("Œufs")["quantityBase"], 52);
  EXPECT_EQ(level("Lait")["displayQuantity"], 11);
  // Chocolat is under its threshold, which makes it the single line of the shopping list checked
  // below.
  EXPECT_EQ(level("Chocolat")["isLow"], true);
  EXPECT_EQ(level("Pâte à crêpe")["hasRecipe"], true);
  EXPECT_EQ(level("Farine de sarrasin")["displayUnit"], "g");
  Json shopping = api.get("/api/stock/shopping-list?storeId=" + analakely, staff).json["data"];
  ASSERT_EQ(shopping.size(), 1u);
  EXPECT_EQ(shopping[0]["ingredientName"], "Chocolat");
  EXPECT_EQ(shopping[0]["suggestedQuantity"], 2);
  EXPECT_EQ(shopping[0]["suggestedUnit"], "kg");
  // The expected suggested prices fit the cost divided by the 0.3 target ratio asserted in a later
  // test, then rounded: 740 / 0.3 = 2466.7 gives 2467.
  EXPECT_EQ(cost("Sucre")["costPrice"], 740);
  EXPECT_EQ(cost("Sucre")["suggestedPrice"], 2467);
  EXPECT_EQ(cost("Chocolat")["costPrice"], 1560);
  Json complete = cost("Complète");
  EXPECT_EQ(complete["costPrice"], 1260);
  // A recipe that uses an ingredient with no known cost still reports a cost price. It is marked
  // incomplete and names the missing ingredient.
  EXPECT_EQ(complete["complete"], false);
  EXPECT_EQ(complete["missingIngredients"], Json::array({"Farine de sarrasin"}));
  EXPECT_EQ(cost("Coca 33 cl")["suggestedPrice"], 5000);
  // An item without a recipe gets a null suggested price, not zero.
  Json none = cost("Fromage");
  EXPECT_EQ(none["hasRecipe"], false);
  EXPECT_TRUE(none["suggestedPrice"].is_null());
  Json unitsAnswer = api.get("/api/stock/units", staff).json["data"];
  EXPECT_EQ(unitsAnswer["COUNT"][0], Json({{"unit", "pc"}, {"label", "pièce"}}));
}

TEST_F(StockTest, RestockAdjustLossAndThreshold) {
  std::string farineS = ing("Farine de sarrasin");
  // unitCost is per unit sent: 2 kg at 1500 gives a total of 3000. With sarrasin now priced,
  // Complète's cost becomes complete.
  auto r = api.post("/api/stock/restock", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", 2}, {"unit", "kg"}, {"unitCost", 1500}}, staff);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["data"]["totalCost"], 3000);
  EXPECT_EQ(cost("Complète")["complete"], true);
  // The refusals that follow record no movement. Only the restock, the adjustment and the loss are
  // counted at the end.
  EXPECT_EQ(api.post("/api/stock/restock", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", 2}, {"unit", "l"}}, staff).error(), "Unité incompatible avec l'ingrédient");
  EXPECT_EQ(api.post("/api/stock/restock", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", 2}, {"unit", "kg"}, {"totalCost", nullptr}}, staff).error(), "Coût invalide");
  // totalCost and unitCost exclude each other: sending both is refused in the same way as a null
  // cost.
  EXPECT_EQ(api.post("/api/stock/restock", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", 2}, {"unit", "kg"}, {"totalCost", 1}, {"unitCost", 1}}, staff).error(), "Coût invalide");
  // A quantity sent as text fails the type check with a 400, before any business message.
  EXPECT_EQ(api.post("/api/stock/restock", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", "2"}, {"unit", "kg"}}, staff).status, 400);
  // Adjusting stock is admin-only, so staff get a 403.
  EXPECT_EQ(api.post("/api/stock/adjust", {{"storeId", analakely}, {"ingredientId", farineS}, {"newQuantity", 0}, {"unit", "g"}}, staff).status, 403);
  auto adj = api.post("/api/stock/adjust", {{"storeId", analakely}, {"ingredientId", farineS}, {"newQuantity", 0}, {"unit", "g"}}, admin);
  // The reply carries the change, not the new level: going from 2000 g after the restock to 0 is
  // -2000.
  EXPECT_EQ(adj.json["data"]["quantityBase"], -2000);
  // A loss without a reason is refused. When a reason is given, it becomes the movement's note.
  EXPECT_EQ(api.post("/api/stock/loss", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", 1}, {"unit", "g"}}, admin).error(), "Motif requis");
  EXPECT_EQ(api.post("/api/stock/loss", {{"storeId", analakely}, {"ingredientId", farineS}, {"quantity", 100}, {"unit", "g"}, {"reason", "Renversé"}}, admin).json["data"]["note"], "Renversé");
  auto th = api.post("/api/stock/threshold", {{"storeId", analakely}, {"ingredientId", farineS}, {"threshold", 0.5}, {"unit", "kg"}}, admin);
  // 0.5 kg is stored as 500 g. The level is low, because it stands at 0 g minus the 100 g loss.
  EXPECT_EQ(th.json["data"]["lowStockThresholdBase"], 500);
  EXPECT_EQ(th.json["data"]["isLow"], true);
  Json moves = api.get("/api/stock/ingredients/" + farineS + "/movements?storeId=" + analakely, staff).json["data"];
  // Movements are listed newest first, so the loss, made last, heads the list.
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0]["type"], "LOSS");
}

TEST_F(StockTest, SalesDeductAndCancellationsRestore) {
  Json menu = api.get("/api/menu", admin).json["result"];
  Json complete = menu[0]["items"][0];
  std::string sarrasin = complete["modifiers"][0]["modifierGroup"]["options"][1]["id"];
  Json body = {{"type", "ON_SITE"}, {"paymentStatus", "UNPAID"}, {"customerName", "C"}, {"total", 22500}, {"storeId", analakely},
               {"items", {{{"menuItemId", item("Sucre")}, {"name", "Sucre"}, {"price", 5000}, {"quantity", 2}, {"subtotal", 10000}},
                          {{"menuItemId", item("Complète")}, {"name", "Complète"}, {"price", 12500}, {"quantity", 1},
                           {"options", {{{"id", sarrasin}, {"name", "Sarrasin"}, {"priceAdjustment", 500}}}}, {"subtotal", 12500}}}}};
  auto r = api.post("/api/orders", body, staff);
  ASSERT_EQ(r.status, 200) << r.body;
  // Two Sucre and one Complète with the sarrasin option take 450 ml of batter in total, plus 40 g
  // of sugar and one egg.
  EXPECT_EQ(level("Pâte à crêpe")["quantityBase"], 2000 - 450);
  EXPECT_EQ(level("Sucre")["quantityBase"], 5000 - 40);
  EXPECT_EQ(level("Œufs")["quantityBase"], 51);
  // Stock may go negative: sarrasin was at 0 g and the option takes 70 g.
  EXPECT_EQ(level("Farine de sarrasin")["quantityBase"], -70);
  Json moves = api.get("/api/stock/ingredients/" + ing("Pâte à crêpe") + "/movements?storeId=" + analakely, staff).json["data"];
  EXPECT_EQ(moves[0]["type"], "SALE_DEDUCTION");
  // The deduction's note holds the order's reference.
  EXPECT_EQ(moves[0]["note"], "CMD-0006");
  std::string id = r.json["data"]["id"];
  // Cancelling puts back every deducted quantity, which returns the batter to 2000 and sarrasin to
  // 0.
  ASSERT_EQ(api.patch("/api/orders/" + id + "/status", {{"status", "CANCELLED"}}, admin).status, 200);
  EXPECT_EQ(level("Pâte à crêpe")["quantityBase"], 2000);
  EXPECT_EQ(level("Farine de sarrasin")["quantityBase"], 0);
}

TEST_F(StockTest, ProductionAndCompositions) {
  std::string pate = ing("Pâte à crêpe"), farine = ing("Farine de froment");
  // Producing 500 ml of batter adds it to stock and consumes its composition. That uses 125 g of
  // flour (9500 to 9375) and two eggs (52 to 50), so 250 g of flour and four eggs per litre.
  auto r = api.post("/api/stock/ingredients/" + pate + "/produce", {{"storeId", analakely}, {"ingredientId", pate}, {"quantity", 500}, {"unit", "ml"}}, staff);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(level("Pâte à crêpe")["quantityBase"], 2500);
  EXPECT_EQ(level("Farine de froment")["quantityBase"], 9375);
  EXPECT_EQ(level("Œufs")["quantityBase"], 50);
  // The ingredient in the body must match the one in the path.
  EXPECT_EQ(api.post("/api/stock/ingredients/" + pate + "/produce", {{"storeId", analakely}, {"ingredientId", farine}, {"quantity", 1}, {"unit", "ml"}}, staff).error(), "Ingrédient incohérent");
  // Only an ingredient that has a composition can be produced.
  EXPECT_EQ(api.post("/api/stock/ingredients/" + farine + "/produce", {{"storeId", analakely}, {"ingredientId", farine}, {"quantity", 1}, {"unit", "g"}}, staff).error(), "Cet ingrédient n'a pas de composition");
  Json comp = {{"componentIngredientId", pate}, {"perQuantity", 1}, {"perUnit", "kg"}, {"quantity", 10}, {"unit", "ml"}};
  // Flour is already in the batter's composition, so making batter part of flour would form a
  // loop. The server refuses with a 409 that names both ingredients.
  auto cycle = api.post("/api/stock/ingredients/" + farine + "/components", comp, admin);
  EXPECT_EQ(cycle.status, 409);
  EXPECT_EQ(cycle.error(), "Composition circulaire : Farine de froment entre déjà dans la composition de Pâte à crêpe");
  comp["componentIngredientId"] = farine;
  // An ingredient listed in its own composition gets a separate message.
  EXPECT_EQ(api.post("/api/stock/ingredients/" + farine + "/components", comp, admin).error(), "Un ingrédient ne peut pas entrer dans sa propre composition");
  Json est = api.get("/api/stock/ingredients/" + pate + "/yield-estimates?storeId=" + analakely, staff).json["data"];
  ASSERT_EQ(est.size(), 3u);
  EXPECT_EQ(est[0], Json({{"label", "Chocolat"}, {"possibleQuantity", 16}}));
  Json farineEst = api.get("/api/stock/ingredients/" + farine + "/yield-estimates?storeId=" + analakely, staff).json["data"];
  // Flour's estimate uses the 250 g per litre found above: 9375 / 250 = 37.5, reported as 37 whole
  // litres.
  EXPECT_EQ(farineEst[0], Json({{"label", "Pâte à crêpe"}, {"possibleQuantity", 37}, {"unit", "l"}}));
}

TEST_F(StockTest, IngredientsSuppliersAndRecipes) {
  // Names are compared after trimming and regardless of case, so " sucre " clashes with Sucre.
  EXPECT_EQ(api.post("/api/stock/ingredients", {{"name", " sucre "}, {"unitFamily", "MASS"}}, admin).error(), "Un ingrédient porte déjà ce nom");
  // An ingredient that is already in use cannot change its unit family.
  EXPECT_EQ(api.patch("/api/stock/ingredients/" + ing("Sucre"), {{"name", "Sucre"}, {"unitFamily", "COUNT"}, {"supplierId", nullptr}}, admin).error(),
            "Impossible de changer le type d'unité : l'ingrédient est déjà utilisé");
  auto s = api.post("/api/stock/suppliers", {{"name", "Fruits"}, {"phone", "034"}, {"email", "f@x.test"}}, admin);
  ASSERT_EQ(s.status, 200);
  std::string sid = s.json["data"]["id"];
  // A patch replaces the supplier whole, so the phone that was not sent is gone.
  EXPECT_FALSE(api.patch("/api/stock/suppliers/" + sid, {{"name", "Fruits"}}, admin).json["data"].contains("phone"));
  auto i = api.post("/api/stock/ingredients", {{"name", "Banane"}, {"unitFamily", "COUNT"}, {"supplierId", sid}}, admin);
  EXPECT_EQ(i.json["data"]["supplier"]["name"], "Fruits");
  // After the supplier is deleted, a remaining Banane carries no supplierId.
  EXPECT_EQ(api.del("/api/stock/suppliers/" + sid, admin).status, 200);
  Json ings = api.get("/api/stock/ingredients", staff).json["data"];
  for (auto& x : ings)
    if (x["name"] == "Banane") EXPECT_FALSE(x.contains("supplierId"));
  std::string fromage = item("Fromage");
  auto line = api.post("/api/stock/menu-items/" + fromage + "/ingredients", {{"ingredientId", ing("Lait")}, {"quantity", 20}, {"unit", "cl"}}, admin);
  ASSERT_EQ(line.status, 200) << line.body;
  EXPECT_EQ(api.post("/api/stock/menu-items/" + fromage + "/ingredients", {{"ingredientId", ing("Lait")}, {"quantity", 0}, {"unit", "cl"}}, admin).error(), "Quantité invalide");
  // Fromage has no seeded recipe, so the 20 cl of milk alone makes its cost.
  EXPECT_EQ(cost("Fromage")["costPrice"], 600);
  EXPECT_EQ(api.del("/api/stock/menu-items/" + fromage + "/ingredients/" + ing("Sucre"), admin).error(), "Ligne de recette introuvable");
  // Marking an item self-stocked gives it an ingredient counted in pieces. A second call also
  // answers 200.
  auto self = api.post("/api/stock/menu-items/" + item("Jus frais") + "/self-stocked", Json::object(), admin);
  ASSERT_EQ(self.status, 200) << self.body;
  EXPECT_EQ(self.json["data"]["unit"], "pc");
  EXPECT_EQ(api.post("/api/stock/menu-items/" + item("Jus frais") + "/self-stocked", Json::object(), admin).status, 200);
  EXPECT_EQ(api.post("/api/stock/ingredients", {{"name", "Café"}, {"unitFamily", "MASS"}}, admin).status, 200);
  // Refused when an ingredient with the item's name already exists in another unit family, like
  // the MASS Café made just before.
  EXPECT_EQ(api.post("/api/stock/menu-items/" + item("Café") + "/self-stocked", Json::object(), admin).error(), "Un ingrédient de ce nom existe déjà dans une autre famille");
  // Milk can be deleted even though a recipe line added above uses it.
  EXPECT_EQ(api.del("/api/stock/ingredients/" + ing("Lait"), admin).status, 200);
  EXPECT_EQ(api.get("/api/stock/ingredients/" + ing("Pâte à crêpe") + "/components", staff).json["data"].size(), 2u);
}

TEST_F(StockTest, RestockedCostFollowsAndAPaidSaleDeducts) {
  std::string emmental =
      api.post("/api/stock/ingredients", {{"name", "Emmental"}, {"unitFamily", "MASS"}}, admin).json["data"]["id"];
  // Restocks kg kilograms for a total cost, so the price per kilogram is cost / kg.
  auto restock = [&](double kg, double cost) {
    return api.post("/api/stock/restock",
                    {{"storeId", analakely}, {"ingredientId", emmental}, {"quantity", kg}, {"unit", "kg"}, {"totalCost", cost}},
                    staff);
  };
  ASSERT_EQ(restock(1, 2000).status, 200);
  std::string fromage = item("Fromage");
  Json line = {{"ingredientId", emmental}, {"quantity", 250}, {"unit", "g"}};
  // Only admins may add recipe lines.
  EXPECT_EQ(api.post("/api/stock/menu-items/" + fromage + "/ingredients", line, staff).status, 403);
  ASSERT_EQ(api.post("/api/stock/menu-items/" + fromage + "/ingredients", line, admin).status, 200);
  Json c = cost("Fromage");
  // 250 g of an ingredient bought at 2000 per kg: 2000 × 0.25 = 500, and 500 / 0.3 rounds to 1667.
  EXPECT_EQ(c["costPrice"], 500);
  EXPECT_EQ(c["suggestedPrice"], 1667);
  EXPECT_EQ(c["targetFoodCostRatio"], 0.3);
  EXPECT_EQ(c["complete"], true);

  // A paid sale at the till, in a shift of a device of the store.
  std::string dev = api.post("/api/devices/register", {{"deviceKey", "k-stock"}, {"storeId", analakely}, {"name", "Caisse"}}, staff)
                        .json["data"]["id"];
  std::string shift =
      api.post("/api/shifts", {{"deviceId", dev}, {"storeId", analakely}, {"openingCash", 0}}, staff).json["data"]["id"];
  // Takes the menu's current price so the sale's totals match what the server checks.
  double price = 0;
  for (auto& cat : api.get("/api/menu", admin).json["result"])
    for (auto& i : cat["items"])
      if (i["id"] == fromage) price = i["price"];
  Json sale = {{"type", "ON_SITE"}, {"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}, {"customerName", "Client"},
               {"total", 2 * price}, {"storeId", analakely}, {"shiftId", shift}, {"deviceId", dev},
               {"items", {{{"menuItemId", fromage}, {"name", "Fromage"}, {"price", price}, {"quantity", 2}, {"subtotal", 2 * price}}}}};
  auto paid = api.post("/api/orders", sale, staff);
  ASSERT_EQ(paid.status, 200) << paid.body;
  // Two portions of 250 g take 500 g from the 1000 g restocked. That is below 1 kg, so it is shown
  // in g.
  EXPECT_EQ(level("Emmental")["quantityBase"], 500);
  EXPECT_EQ(level("Emmental")["displayUnit"], "g");
  Json moves = api.get("/api/stock/ingredients/" + emmental + "/movements?storeId=" + analakely, staff).json["data"];
  EXPECT_EQ(moves[0]["type"], "SALE_DEDUCTION");
  EXPECT_EQ(moves[0]["quantityBase"], -500);
  EXPECT_EQ(moves[0]["note"], paid.json["data"]["reference"]);

  // A dearer restock raises the level and the cost follows the last priced one.
  ASSERT_EQ(restock(1, 6000).status, 200);
  // 1500 g is shown as 1.5 kg. The cost now uses 6000 per kg, the latest restock rather than an
  // average: 250 g gives 1500, and 1500 / 0.3 = 5000.
  EXPECT_EQ(level("Emmental")["displayQuantity"], 1.5);
  EXPECT_EQ(cost("Fromage")["costPrice"], 1500);
  EXPECT_EQ(cost("Fromage")["suggestedPrice"], 5000);
  EXPECT_EQ(restock(1, -1).error(), "Coût invalide");
  // A cost given as text is a type error with a 400, not the "Coût invalide" refusal.
  EXPECT_EQ(api.post("/api/stock/restock", {{"storeId", analakely}, {"ingredientId", emmental}, {"quantity", 1}, {"unit", "kg"}, {"unitCost", "cher"}}, staff).status, 400);
}

}  // namespace

// Numbers beyond the back-end's limits: refused with 400 and a French text, with nothing changed.
#include <gtest/gtest.h>

#include <cstdio>

#include "rules/limits.hpp"
#include "support/demo_test.hpp"

namespace {

// withinLimits is run with an amount ceiling of 1e10 and a quantity ceiling of 1e7.
TEST(NumberLimitsRule, AmountsAndQuantities) {
  NumberLimits l{1e10, 1e7};
  struct Case {
    double v;
    NumberKind kind;
    bool ok;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // For amounts the bounds are inclusive in both signs: ±1e10 pass and 1e10 + 1 fails, which is
  // exact because doubles hold integers up to 2^53. Infinities and NaN fail for both kinds. Zero
  // is a valid quantity and 0.000001 passes, while 1e-320 is refused as a quantity even though
  // 1e-300 is accepted as an amount.
  for (const auto& c : std::vector<Case>{{1e10, NumberKind::Amount, true},     {-1e10, NumberKind::Amount, true},
                                         {1e10 + 1, NumberKind::Amount, false}, {1e308, NumberKind::Amount, false},
                                         {inf, NumberKind::Amount, false},      {nan, NumberKind::Amount, false},
                                         {1e-300, NumberKind::Amount, true},    {0, NumberKind::Quantity, true},
                                         {1e7, NumberKind::Quantity, true},     {1e7 + 1, NumberKind::Quantity, false},
                                         {0.000001, NumberKind::Quantity, true}, {1e-320, NumberKind::Quantity, false},
                                         {-inf, NumberKind::Quantity, false}})
    EXPECT_EQ(withinLimits(c.v, c.kind, l), c.ok) << c.v;
  // numberKind classifies a JSON field by its name alone. sortOrder falls under Amount, so it is
  // held to the 1e10 ceiling.
  for (const char* k : {"quantity", "newQuantity", "threshold", "perQuantity"})
    EXPECT_EQ(numberKind(k), NumberKind::Quantity) << k;
  for (const char* k : {"price", "total", "subtotal", "amount", "openingCash", "unitCost", "sortOrder"})
    EXPECT_EQ(numberKind(k), NumberKind::Amount) << k;
}

// Members are initialised in declaration order. ingredients must precede any use of ing, and till
// must precede shift. order is built by calling orderBody, which reads analakely, shift and till,
// so reordering these declarations breaks the fixture.
class LimitsTest : public DemoStoreTest {
 protected:
  Json ingredients = api.get("/api/stock/ingredients", admin).json["data"];
  std::string ing(const std::string& name) { return Api::idByName(ingredients, name); }
  Json menu = api.get("/api/menu", admin).json["result"];
  std::string item = menu[0]["items"][0]["id"];
  std::string category = menu[0]["id"];
  std::string group = api.get("/api/modifiers", admin).json["result"][0]["id"];
  std::string device(const std::string& key) {
    return api.post("/api/devices/register", {{"deviceKey", key}, {"storeId", analakely}, {"name", key}}, staff)
        .json["data"]["id"];
  }
  std::string till = device("till-open");
  std::string shift = api.post("/api/shifts", {{"deviceId", till}, {"storeId", analakely}, {"openingCash", 100}}, staff)
                          .json["data"]["id"];
  // Every test starts with one paid order of 1000 for price, subtotal and total, recorded on the
  // open shift.
  std::string order = api.raw("POST", "/api/orders", orderBody("1000", "1000", "1000"), staff).json["data"]["id"];

  // An ON_SITE cash sale with one line, the three numbers given as JSON text.
  std::string orderBody(const std::string& price, const std::string& subtotal, const std::string& total) {
    // The numbers are inserted as raw text, so a case can send literals that no JSON builder would
    // produce, such as bare NaN, 1e400 or a quoted "NaN". snprintf truncates anything longer than
    // 1023 characters.
    char out[1024];
    std::snprintf(out, sizeof out,
                  R"({"type":"ON_SITE","paymentStatus":"PAID","paymentMethod":"CASH","customerName":"Client",)"
                  R"("total":%s,"storeId":"%s","shiftId":"%s","deviceId":"%s","items":[{"menuItemId":"m","name":"Crêpe",)"
                  R"("price":%s,"quantity":1,"options":[],"subtotal":%s}]})",
                  total.c_str(), analakely.c_str(), shift.c_str(), till.c_str(), price.c_str(), subtotal.c_str());
    return out;
  }
  std::string stockBody(const std::string& ingredient, const std::string& rest) {
    // The rest fragment is spliced in verbatim for the same reason: exponent forms like 1e-320
    // reach the server exactly as written.
    return R"({"storeId":")" + analakely + R"(","ingredientId":")" + ing(ingredient) + "\"," + rest + "}";
  }
};

TEST_F(LimitsTest, OverflowingAndNonFiniteBodiesAreRefusedWithNothingChanged) {
  ASSERT_FALSE(shift.empty());
  ASSERT_FALSE(order.empty());
  // The shift cases open on this spare device rather than the till, whose shift is already open.
  std::string spare = device("till-spare");
  std::string pate = ing("Pâte à crêpe");
  struct Case {
    std::string method, path, body;
    bool asAdmin;
    std::string error;  // empty: any French text
  };
  // The order cases separate the checking stages. A quoted "NaN" parses as a string and fails the
  // type check. Bare NaN and 1e400 fail while the JSON is parsed. 2e10 is finite but above the
  // 1e10 amount ceiling.
  const std::vector<Case> cases = {
      // Stored an infinite level, after which every adjustment answered 500.
      {"POST", "/api/stock/restock", stockBody("Farine de froment", R"("quantity":1e308,"unit":"kg")"), false, "Quantité invalide"},
      // A per-unit cost divided by a vanishing quantity.
      {"POST", "/api/stock/restock", stockBody("Œufs", R"("quantity":1e-320,"unit":"pc","totalCost":1000)"), false, "Quantité invalide"},
      {"POST", "/api/stock/restock", stockBody("Œufs", R"("quantity":10,"unit":"pc","unitCost":1e308)"), false, "Coût invalide"},
      // Each within the ceiling, their product (1e17 Ar) stored as the movement's cost.
      {"POST", "/api/stock/restock", stockBody("Œufs", R"("quantity":10000000,"unit":"pc","unitCost":10000000000)"), false,
       "Le coût total du réapprovisionnement dépasse le plafond autorisé"},
      {"POST", "/api/stock/adjust", stockBody("Farine de froment", R"("newQuantity":1e308,"unit":"kg")"), true, "Quantité invalide"},
      {"POST", "/api/stock/threshold", stockBody("Farine de froment", R"("threshold":1e308,"unit":"kg")"), true, "Quantité invalide"},
      {"POST", "/api/stock/menu-items/" + item + "/ingredients",
       R"({"ingredientId":")" + ing("Farine de froment") + R"(","quantity":1e308,"unit":"kg"})", true, "Quantité invalide"},
      {"POST", "/api/stock/ingredients/" + pate + "/components",
       R"({"componentIngredientId":")" + ing("Œufs") + R"(","perQuantity":1e-300,"perUnit":"l","quantity":2,"unit":"pc"})", true,
       "Quantité invalide"},
      // Answered 500 (an infinite yield).
      {"POST", "/api/stock/ingredients/" + pate + "/produce",
       R"({"storeId":")" + analakely + R"(","ingredientId":")" + pate + R"(","quantity":1e308,"unit":"l"})", true, "Quantité invalide"},
      // Two of these made the shift figures null and the cash difference -inf.
      {"POST", "/api/orders", orderBody("1e308", "1e308", "1e308"), false, "Valeur hors limites : price"},
      {"POST", "/api/orders", orderBody("20000000000", "20000000000", "20000000000"), false, "Valeur hors limites : price"},
      {"POST", "/api/orders", orderBody("1000", "1000", "1e12"), false, "Valeur hors limites : total"},
      {"POST", "/api/orders", orderBody("\"NaN\"", "1000", "1000"), false, "Type invalide pour price : nombre attendu"},
      {"POST", "/api/orders", orderBody("NaN", "1000", "1000"), false, "Corps de requête JSON invalide"},
      {"POST", "/api/orders", orderBody("1e400", "1e400", "1e400"), false, "Corps de requête JSON invalide"},
      {"POST", "/api/orders/" + order + "/items",
       R"({"items":[{"menuItemId":"m","name":"x","price":1e308,"quantity":2,"options":[],"subtotal":1e308}]})", false,
       "Valeur hors limites : price"},
      {"POST", "/api/orders/" + order + "/items",
       R"({"items":[{"menuItemId":"m","name":"x","price":1,"quantity":1,"options":[{"id":"o","name":"o","priceAdjustment":-1e300}],"subtotal":1}]})",
       false, "Valeur hors limites : priceAdjustment"},
      // Opened a shift with 1e21 Ar.
      {"POST", "/api/shifts",
       R"({"deviceId":")" + spare + R"(","storeId":")" + analakely + R"(","openingCash":999999999999999999999})", false,
       "Fond de caisse invalide"},
      {"POST", "/api/shifts",
       R"({"deviceId":")" + spare + R"(","storeId":")" + analakely + R"(","openingCash":18446744073709551616})", false,
       "Fond de caisse invalide"},
      {"POST", "/api/shifts/" + shift + "/movements", R"({"type":"OUT","amount":1e308,"reason":"r"})", false, "Montant invalide"},
      {"PATCH", "/api/shifts/" + shift + "/close", R"({"closingCash":1e308})", false, "Montant compté invalide"},
      {"PATCH", "/api/config", R"({"deliveryFee":1e308})", true, "Valeur invalide pour deliveryFee"},
      {"POST", "/api/menu/items",
       R"({"categoryId":")" + category + R"(","name":"Big","price":1e308,"packagingPrice":0,"isDeliverable":true})", true,
       "Prix invalide"},
      {"PATCH", "/api/stores/" + analakely + "/menu/" + item, R"({"price":1e308,"isAvailable":true})", true, "Prix invalide"},
      {"POST", "/api/modifiers/" + group + "/options",
       R"({"name":"Or","priceAdjustment":1e308,"imageUrl":null,"availableForDelivery":true})", true, "Supplément invalide"},
      {"POST", "/api/menu/categories", R"({"name":"Loin","sortOrder":-1e12})", true, "Ordre d'affichage invalide"},
  };
  for (const auto& c : cases) {
    // The fingerprint is taken per case, so a failure names the exact request that changed
    // something.
    std::string fp = b.fingerprint();
    auto r = api.raw(c.method, c.path, c.body, c.asAdmin ? admin : staff);
    EXPECT_EQ(r.status, 400) << c.path << " " << c.body << " → " << r.body;
    // An expected text left empty accepts any non-empty error; otherwise the text must match
    // exactly.
    if (c.error.empty()) EXPECT_FALSE(r.error().empty()) << c.body;
    else EXPECT_EQ(r.error(), c.error) << c.body;
    EXPECT_EQ(b.fingerprint(), fp) << c.path << " " << c.body;
  }
  // The ceilings themselves are accepted, and the shift figures stay finite.
  EXPECT_EQ(api.raw("POST", "/api/orders", orderBody("10000000000", "10000000000", "10000000000"), staff).status, 200);
  EXPECT_EQ(api.raw("POST", "/api/stock/restock", stockBody("Farine de froment", R"("quantity":10000000,"unit":"kg")"), staff).status, 200);
  EXPECT_EQ(api.raw("POST", "/api/stock/restock", stockBody("Œufs", R"("quantity":10000000,"unit":"pc","unitCost":1000)"), staff).status, 200);
  auto close = api.patch("/api/shifts/" + shift + "/close", {{"closingCash", 10000000000.0}}, staff);
  ASSERT_EQ(close.status, 200) << close.body;
  // After sales at the ceiling and a closing count of 1e10, the variance must still serialise as a
  // number rather than null.
  EXPECT_TRUE(close.json["data"]["cashVariance"].is_number()) << close.body;
}

// Each line of 6e9 is within the ceiling, and so is the order holding one. Appending a second line
// would make the total 1.2e10, above 1e10, so the append is refused as a whole.
TEST_F(LimitsTest, AppendedLinesMayNotPushAnOrderBeyondTheCeiling) {
  std::string big = R"({"items":[{"menuItemId":"m","name":"x","price":6000000000,"quantity":1,"options":[],"subtotal":6000000000}]})";
  std::string open = api.post("/api/orders", Json{{"type", "ON_SITE"}, {"paymentStatus", "UNPAID"}, {"customerName", "Client"},
                                                   {"total", 6000000000.0}, {"storeId", analakely},
                                                   {"items", Json::parse(big)["items"]}}, staff).json["data"]["id"];
  ASSERT_FALSE(open.empty());
  std::string fp = b.fingerprint();
  auto r = api.raw("POST", "/api/orders/" + open + "/items", big, staff);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "Le total de la commande dépasse le plafond autorisé");
  EXPECT_EQ(b.fingerprint(), fp);
}

// parseSettings takes command-line flags plus a lookup function standing in for the environment.
// With neither it yields 1e10 and 1e7.
TEST(NumberLimitsSetting, ComesFromTheFlagsOrTheEnvironment) {
  // This lookup answers nothing for every key, standing in for an empty environment.
  auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  Settings d = parseSettings({}, none);
  EXPECT_EQ(d.maxAmount, 10000000000);
  EXPECT_EQ(d.maxQuantity, 10000000);
  // A flag sets the amount and an environment variable sets the quantity, both in the same call.
  Settings s = parseSettings({"--max-amount=5000"}, [](const std::string& k) -> std::optional<std::string> {
    if (k == "BACKEND_MAX_QUANTITY") return "12";
    return std::nullopt;
  });
  EXPECT_EQ(s.maxAmount, 5000);
  EXPECT_EQ(s.maxQuantity, 12);
  // A zero ceiling is rejected by throwing SettingsError rather than being stored.
  EXPECT_THROW(parseSettings({"--max-amount=0"}, none), SettingsError);
}

}  // namespace

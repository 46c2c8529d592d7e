// Billiard billing, shift figures and what may happen to a payment, as tables of cases.
#include <gtest/gtest.h>

#include "rules/billing.hpp"
#include "rules/payment.hpp"
#include "rules/shift_stats.hpp"

namespace {

// Minutes become milliseconds. The defaults are a 10-minute grace and a 30-minute minimum.
int64_t bill(std::vector<PriceTier> tiers, int64_t minutes, int grace = 10, int minimum = 30) {
  return billedPrice(tiers, minutes * 60000, grace, minimum);
}

TEST(Billing, WorkedExamples) {
  // A one-hour tier at 10000 and a two-hour tier at 18000.
  std::vector<PriceTier> t = {{1, 10000}, {2, 18000}};
  // These fit simple arithmetic. 0 min is billed as the 30-minute minimum, half of 10000. 65 min
  // stays 10000 inside the grace. 70 min is 10000 plus 10/60 of 10000, 11667 once rounded. 110 min
  // takes the 18000 tier instead of 18333. 185 min is 18000 plus one hour, its 5 extra minutes
  // inside the grace.
  for (auto [m, expected] : std::vector<std::pair<int64_t, int64_t>>{
           {0, 5000}, {10, 5000}, {45, 7500}, {60, 10000}, {65, 10000}, {70, 11667}, {75, 12500},
           {110, 18000}, {125, 18000}, {130, 19667}, {150, 23000}, {185, 28000}})
    EXPECT_EQ(bill(t, m), expected) << m << " min";
}

TEST(Billing, FurtherCases) {
  // 125 minutes on the one tier is two hours at 10000; the 5 minutes over fall in the grace.
  EXPECT_EQ(bill({{1, 10000}}, 125), 20000);
  std::vector<PriceTier> dup = {{0, 500}, {1, 12000}, {1, 10000}, {3, 25000}};
  // 90 minutes gives 1.5 x 10000, so of the two one-hour tiers the 10000 one is applied.
  EXPECT_EQ(bill(dup, 90), 15000);
  // 170 minutes comes out at the three-hour tier's 25000.
  EXPECT_EQ(bill(dup, 170), 25000);
  // With grace and minimum at zero, 1 minute is 10000/60, 167 once rounded.
  EXPECT_EQ(bill({{1, 10000}, {2, 18000}}, 1, 0, 0), 167);
  EXPECT_EQ(bill({{1, 10000}, {2, 18000}}, 61, 0, 0), 10167);
  // 1 minute at 90 an hour is 1.5, and the expected 2 shows it rounds up.
  EXPECT_EQ(bill({{1, 90}}, 1, 10, 0), 2);
  EXPECT_EQ(bill({{1, 10000}}, 365LL * 24 * 60, 10, 30), 365LL * 24 * 10000);
  EXPECT_EQ(playedLabel(75 * 60000), "1h15");
  // Seconds and milliseconds are dropped: 59 min 59.999 s still reads "59 min".
  EXPECT_EQ(playedLabel(59 * 60000 + 59999), "59 min");
  EXPECT_EQ(playedLabel(125 * 60000), "2h05");
}

TEST(ShiftFigures, CountsPaidOrdersBySplitAndMethod) {
  struct Case {
    std::string name;
    std::vector<PaidOrder> orders;
    double revenue;
    int count;
    std::vector<std::pair<std::string, double>> byPayment;
  };
  // Split orders carry an empty method and give each part to its own method. The listed key order
  // stays the same whichever sales come first, and methods with no sales are absent.
  std::vector<Case> cases = {
      {"none", {}, 0, 0, {}},
      {"one cash sale", {{300, "CASH", {}}}, 300, 1, {{"CASH", 300}}},
      {"split parts go to their methods",
       {{300, "CASH", {}}, {300, "", {{"CASH", 100}, {"MVOLA", 200}}}, {250, "CARD", {}}},
       850, 3, {{"CASH", 400}, {"MVOLA", 200}, {"CARD", 250}}},
      {"keys keep their order whatever the sales", {{50, "CARD", {}}, {20, "ORANGE_MONEY", {}}, {10, "CASH", {}}}, 80, 3,
       {{"CASH", 10}, {"ORANGE_MONEY", 20}, {"CARD", 50}}},
  };
  for (const auto& c : cases) {
    ShiftFigures f = shiftFigures(c.orders);
    EXPECT_EQ(f.revenue, c.revenue) << c.name;
    EXPECT_EQ(f.count, c.count) << c.name;
    EXPECT_EQ(f.byPayment, c.byPayment) << c.name;
  }
  ShiftFigures f = shiftFigures({{300, "CASH", {}}});
  // 430 = 100 + 300 cash + 50 - 20.
  EXPECT_EQ(expectedCash(100, f, 50, 20), 430);
  // A card sale adds nothing to the cash: 100 + 50 - 20 = 130.
  EXPECT_EQ(expectedCash(100, shiftFigures({{300, "CARD", {}}}), 50, 20), 130);
}

TEST(MoneyChanges, PaidOnceAndNeverTakenOutOfAClosedShift) {
  using C = MoneyChange;
  using R = MoneyRefusal;
  struct Case {
    const char* name;
    C change;
    OrderMoney order;  // cancelled, paid, credited shift closed
    R refusal;
  };
  // Checks run in an order: a paid order is AlreadyPaid to Collect even with its shift closed, and
  // a cancelled order is refused as Cancelled before any shift check.
  for (const auto& k : std::vector<Case>{
           {"collect an unpaid order", C::Collect, {false, false, false}, R::None},
           {"collect it again", C::Collect, {false, true, false}, R::AlreadyPaid},
           {"collect it again, its shift closed", C::Collect, {false, true, true}, R::AlreadyPaid},
           {"collect a cancelled order", C::Collect, {true, false, false}, R::Cancelled},
           {"undo while its shift is open", C::Undo, {false, true, false}, R::None},
           {"undo once its shift is closed", C::Undo, {false, true, true}, R::ClosedShift},
           {"undo an unpaid order: nothing to take out", C::Undo, {false, false, false}, R::None},
           {"undo on a cancelled order", C::Undo, {true, true, false}, R::Cancelled},
           {"cancel an unpaid order", C::Cancel, {false, false, false}, R::None},
           {"cancel a paid order while its shift is open", C::Cancel, {false, true, false}, R::None},
           {"cancel a paid order once its shift is closed", C::Cancel, {false, true, true}, R::ClosedShift},
       })
    EXPECT_EQ(moneyRefusal(k.change, k.order), k.refusal) << k.name;
}

}  // namespace

// Stock arithmetic: conversions, costs and suggested prices, low levels, shopping suggestions, yields.
#include <gtest/gtest.h>

#include "rules/stock_math.hpp"
#include "rules/units.hpp"

namespace {

TEST(StockUnits, ConversionsToTheBaseUnit) {
  struct Case {
    const char *family, *unit;
    double quantity, base;
  };
  for (auto k : std::vector<Case>{{"MASS", "kg", 1, 1000},
                                  {"MASS", "g", 250, 250},
                                  {"VOLUME", "l", 1.5, 1500},
                                  {"VOLUME", "cl", 33, 330},
                                  {"COUNT", "pc", 12, 12}}) {
    auto f = unitFactor(k.family, k.unit);
    ASSERT_TRUE(f.has_value()) << k.unit;
    EXPECT_DOUBLE_EQ(k.quantity * *f, k.base) << k.quantity << " " << k.unit;
  }
  for (auto [family, unit] : std::vector<std::pair<const char*, const char*>>{
           {"MASS", "l"}, {"VOLUME", "kg"}, {"COUNT", "g"}, {"MASS", "KG"}, {"LENGTH", "m"}})
    EXPECT_FALSE(unitFactor(family, unit).has_value()) << family << " " << unit;
  EXPECT_EQ(familyOfUnit("cl").value_or(""), "VOLUME");
  // The first unit is the base, the last the largest.
  EXPECT_EQ(unitsOf("VOLUME").front().code, "ml");
  EXPECT_EQ(unitsOf("VOLUME").back().code, "l");
}

TEST(StockCost, RecipeCostAndSuggestedPrice) {
  // 1 kg of flour restocked for 2 000 Ar: 2 Ar a gram; a recipe of 250 g.
  double perGram = 2000.0 / (1 * *unitFactor("MASS", "kg"));
  RecipeCost crepe = recipeCost({{"Farine", 250 * *unitFactor("MASS", "g"), perGram}});
  EXPECT_TRUE(crepe.hasRecipe);
  EXPECT_DOUBLE_EQ(crepe.costPrice, 500);
  EXPECT_TRUE(crepe.missing.empty());
  ASSERT_TRUE(crepe.suggestedPrice.has_value());
  EXPECT_EQ(*crepe.suggestedPrice, 1667);  // 500 ÷ 0.30 = 1 666.67

  RecipeCost partial = recipeCost({{"Farine", 250, perGram}, {"Sarrasin", 40, std::nullopt}});
  EXPECT_DOUBLE_EQ(partial.costPrice, 500);
  EXPECT_EQ(partial.missing, std::vector<std::string>{"Sarrasin"});

  RecipeCost none = recipeCost({});
  EXPECT_FALSE(none.hasRecipe);
  EXPECT_FALSE(none.suggestedPrice.has_value());
  EXPECT_FALSE(recipeCost({{"Sarrasin", 40, std::nullopt}}).suggestedPrice.has_value());

  for (auto [cost, price] : std::vector<std::pair<double, int64_t>>{{740, 2467}, {1500, 5000}, {3, 10}, {0.14, 0}})
    EXPECT_EQ(suggestedPriceFor(cost), price) << cost;
  EXPECT_DOUBLE_EQ(recipeCost({{"x", 3, 0.3333333}}).costPrice, 1);  // rounded to 2 decimals
}

TEST(StockCost, ComposedIngredients) {
  // 1 l of batter = 500 g flour (2 Ar/g) + 2 eggs (600 Ar each): 1 000 + 1 200 per 1 000 ml.
  std::vector<ComponentUse> batter = {{1000, 500, 2.0}, {1000, 2, 600.0}};
  ASSERT_TRUE(composedUnitCost(batter).has_value());
  EXPECT_DOUBLE_EQ(*composedUnitCost(batter), 2.2);
  batter[1].unitCost.reset();
  EXPECT_FALSE(composedUnitCost(batter).has_value());
  EXPECT_FALSE(composedUnitCost({}).has_value());
  // Producing 500 ml uses half a batch of each component.
  EXPECT_DOUBLE_EQ(productionUse(500, {1000, 500, std::nullopt}), 250);
  EXPECT_DOUBLE_EQ(productionUse(500, {1000, 2, std::nullopt}), 1);
}

TEST(StockLevels, LowLevelsAndShoppingSuggestions) {
  struct Case {
    double quantity, threshold;
    bool low;
    double suggestion;
  };
  for (auto k : std::vector<Case>{{500, 1000, true, 1500},
                                  {1000, 1000, true, 1000},  // at the threshold
                                  {1001, 1000, false, 999},
                                  {-200, 1000, true, 2200},  // a sale may take a level below 0
                                  {0, 0, false, 0},          // no threshold
                                  {2500, 1000, false, 0}}) {
    EXPECT_EQ(isLowLevel(k.quantity, k.threshold), k.low) << k.quantity << "/" << k.threshold;
    EXPECT_DOUBLE_EQ(shoppingSuggestion(k.quantity, k.threshold), k.suggestion) << k.quantity << "/" << k.threshold;
  }
}

TEST(StockYields, WhatALevelStillAllows) {
  struct Case {
    double level, per;
    std::optional<int64_t> units;
  };
  for (auto k : std::vector<Case>{{2000, 150, 13}, {150, 150, 1}, {149, 150, 0}, {-50, 150, 0}, {100, 0, std::nullopt}})
    EXPECT_EQ(possibleUnits(k.level, k.per), k.units) << k.level << "/" << k.per;
  // 9 375 g of flour, 250 g a batch of 1 l: 37 whole batches.
  EXPECT_EQ(possibleBatches(9375, 250, 1), std::optional<double>(37));
  EXPECT_EQ(possibleBatches(9375, 250, 0.5), std::optional<double>(18.5));
  EXPECT_EQ(possibleBatches(-1, 250, 1), std::optional<double>(0));
  EXPECT_FALSE(possibleBatches(100, 0, 1).has_value());
}

}  // namespace

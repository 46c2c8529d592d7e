// Stock arithmetic: low levels and what to buy again, costs of recipes and compositions, the
// suggested price, what a production uses and how much a level still allows. Quantities are in
// the base unit of their family; costs are ariary per base unit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The share of the selling price that the cost of an article should be.
inline constexpr double kTargetFoodCostRatio = 0.30;

// A level is low when it has a threshold (> 0) and is at or under it.
bool isLowLevel(double quantityBase, double thresholdBase);
// What to buy again for a low level: up to twice the threshold, never below 0.
double shoppingSuggestion(double quantityBase, double thresholdBase);

// One line of a recipe: its base quantity, and the unit cost of its ingredient when known.
struct CostLine {
  std::string name;
  double baseQuantity = 0;
  std::optional<double> unitCost;
};
struct RecipeCost {
  bool hasRecipe = false;
  double costPrice = 0;  // rounded to 2 decimals
  std::vector<std::string> missing;
  std::optional<int64_t> suggestedPrice;  // none without a recipe or at a cost of 0
};
// The lines without a known cost add nothing and are named in `missing`.
RecipeCost recipeCost(const std::vector<CostLine>& lines);
// cost ÷ target ratio, to a whole ariary (halves up).
int64_t suggestedPriceFor(double cost);

// One component of a composed ingredient, per batch of the parent: batch and need in base units.
struct ComponentUse {
  double batchBase = 0;
  double needBase = 0;
  std::optional<double> unitCost;
};
// The unit cost of a composed ingredient: Σ need ÷ batch × unit cost; none when a component has
// no cost, a batch is empty, or there is no component.
std::optional<double> composedUnitCost(const std::vector<ComponentUse>& components);
// What producing `producedBase` of the parent uses of a component.
double productionUse(double producedBase, const ComponentUse& component);

// How many units a level allows at `perBase` each (a negative level allows none); none when perBase ≤ 0.
std::optional<int64_t> possibleUnits(double levelBase, double perBase);
// How much of the composed parent a level of the component allows: whole batches × batch size.
std::optional<double> possibleBatches(double levelBase, double needBase, double perQuantity);

/*
 * Stock and recipe arithmetic in base units: low-level flags, reorder suggestions, recipe and
 * batch costs, and how many units or batches current stock allows.
 */
#include "rules/stock_math.hpp"

#include <algorithm>
#include <cmath>

// A threshold of zero or less never flags low.
bool isLowLevel(double quantityBase, double thresholdBase) { return thresholdBase > 0 && quantityBase <= thresholdBase; }

double shoppingSuggestion(double quantityBase, double thresholdBase) {
  // Suggests topping stock up to twice the threshold: threshold 5 with 2 in stock gives 8.
  return std::max(0.0, 2 * thresholdBase - quantityBase);
}

// Divides the cost by the target food-cost ratio and rounds half up to a whole price.
int64_t suggestedPriceFor(double cost) { return static_cast<int64_t>(std::floor(cost / kTargetFoodCostRatio + 0.5)); }

RecipeCost recipeCost(const std::vector<CostLine>& lines) {
  RecipeCost out;
  out.hasRecipe = !lines.empty();
  double sum = 0;
  for (const auto& l : lines) {
    // A line with no unit cost is named in missing and adds nothing to the cost; the sum is
    // rounded to two decimals.
    if (l.unitCost) sum += l.baseQuantity * *l.unitCost;
    else out.missing.push_back(l.name);
  }
  out.costPrice = std::round(sum * 100) / 100;
  if (out.hasRecipe && out.costPrice > 0) out.suggestedPrice = suggestedPriceFor(out.costPrice);
  return out;
}

std::optional<double> composedUnitCost(const std::vector<ComponentUse>& components) {
  if (components.empty()) return std::nullopt;
  double sum = 0;
  for (const auto& c : components) {
    // Any component with no cost, or a batch of zero or less, makes the whole unit cost unknown.
    if (!c.unitCost || c.batchBase <= 0) return std::nullopt;
    // Each component adds its share of a batch: need 2, batch 10, unit cost 500 gives 100.
    sum += c.needBase / c.batchBase * *c.unitCost;
  }
  return sum;
}

double productionUse(double producedBase, const ComponentUse& component) {
  return component.batchBase > 0 ? producedBase / component.batchBase * component.needBase : 0;
}

std::optional<int64_t> possibleUnits(double levelBase, double perBase) {
  if (perBase <= 0) return std::nullopt;
  // Negative stock counts as zero, and a per-unit use of zero or less gives none.
  return static_cast<int64_t>(std::floor(std::max(0.0, levelBase) / perBase));
}

std::optional<double> possibleBatches(double levelBase, double needBase, double perQuantity) {
  if (needBase <= 0) return std::nullopt;
  // Counts whole batches, then multiplies by the output per batch: level 7, need 2, per 4 gives
  // 12.
  return std::floor(std::max(0.0, levelBase) / needBase) * perQuantity;
}

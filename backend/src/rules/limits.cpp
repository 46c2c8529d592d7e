/*
 * Sorts request numbers into stock quantities and amounts by key, then checks each against its
 * ceiling.
 */
#include "rules/limits.hpp"

#include <cmath>

NumberKind numberKind(const std::string& key) {
  return key == "quantity" || key == "newQuantity" || key == "threshold" || key == "perQuantity" ? NumberKind::Quantity
                                                                                                   : NumberKind::Amount;
}

bool withinLimits(double v, NumberKind kind, const NumberLimits& limits) {
  if (!std::isfinite(v)) return false;
  double a = std::fabs(v);
  if (kind == NumberKind::Amount) return a <= limits.amount;
  // Zero passes, but a non-zero quantity below 0.000001 in magnitude is refused; NaN and
  // infinities fail for both kinds.
  return a <= limits.quantity && (a == 0 || a >= kQuantityResolution);
}

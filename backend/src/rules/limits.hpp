// The bounds every number read from a request body must keep: finite, within the amount ceiling,
// and, for stock quantities, within the quantity ceiling and no finer than the quantity resolution.
#pragma once
#include <string>

struct NumberLimits {
  double amount = 10'000'000'000.0;  // Ar
  double quantity = 10'000'000.0;    // in the unit the quantity is given in
};

// Below this magnitude a non-zero quantity would overflow the per-unit costs and yields divided by it.
inline constexpr double kQuantityResolution = 0.000001;

enum class NumberKind { Amount, Quantity };

// The stock quantity fields; every other number is bounded as an amount.
NumberKind numberKind(const std::string& key);
bool withinLimits(double v, NumberKind kind, const NumberLimits& limits);

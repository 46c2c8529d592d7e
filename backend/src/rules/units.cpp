/*
 * Holds a fixed table of three unit families, each unit with its factor to the family's base unit
 * (factor 1). It answers lookups by family or by unit code and picks a unit for display.
 */
#include "rules/units.hpp"

#include <cmath>
#include <map>

static const std::map<std::string, std::vector<UnitDef>>& table() {
  static const std::map<std::string, std::vector<UnitDef>> t = {
      {"MASS", {{"g", "g", 1}, {"kg", "kg", 1000}}},
      {"VOLUME", {{"ml", "ml", 1}, {"cl", "cl", 10}, {"l", "l", 1000}}},
      {"COUNT", {{"pc", "pièce", 1}}},
  };
  return t;
}

const std::vector<std::string>& unitFamilies() {
  static const std::vector<std::string> f = {"MASS", "VOLUME", "COUNT"};
  return f;
}

const std::vector<UnitDef>& unitsOf(const std::string& family) {
  static const std::vector<UnitDef> none;
  auto it = table().find(family);
  return it == table().end() ? none : it->second;
}

std::optional<double> unitFactor(const std::string& family, const std::string& unit) {
  for (const auto& u : unitsOf(family))
    if (u.code == unit) return u.factor;
  return std::nullopt;
}

// Tries the families in unitFamilies order; each code appears in one family only, so the first hit
// is the answer.
std::optional<std::string> familyOfUnit(const std::string& unit) {
  for (const auto& f : unitFamilies())
    if (unitFactor(f, unit)) return f;
  return std::nullopt;
}

// Relies on each family listing its units by rising factor: MASS at 2500 gives kg, at 999 gives g,
// and at 0 gives the first unit, g. The sign of base is ignored.
const UnitDef& displayUnit(const std::string& family, double base) {
  const auto& units = unitsOf(family);
  const UnitDef* best = &units.front();
  for (const auto& u : units)
    if (u.factor <= std::fabs(base)) best = &u;
  return *best;
}

// Rounds to three decimals, halves away from zero: 0.0126 gives 0.013.
double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

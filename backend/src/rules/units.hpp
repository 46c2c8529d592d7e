// Units of the three families and their factors to the base unit.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct UnitDef {
  std::string code, label;
  double factor;
};

const std::vector<std::string>& unitFamilies();
const std::vector<UnitDef>& unitsOf(const std::string& family);
// The factor of `unit` in `family`, or none when the unit belongs elsewhere.
std::optional<double> unitFactor(const std::string& family, const std::string& unit);
std::optional<std::string> familyOfUnit(const std::string& unit);
// The largest unit whose factor ≤ |base|, else the base unit.
const UnitDef& displayUnit(const std::string& family, double base);
double round3(double v);

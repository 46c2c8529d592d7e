/*
 * Totals a shift's paid orders into revenue, count and takings per payment method, and derives the
 * expected cash drawer.
 */
#include "rules/shift_stats.hpp"

#include <cmath>

double ShiftFigures::cash() const {
  for (const auto& [m, v] : byPayment)
    if (m == "CASH") return v;
  return 0;
}

ShiftFigures shiftFigures(const std::vector<PaidOrder>& orders) {
  std::array<double, 4> sums{};
  ShiftFigures f;
  auto add = [&](const std::string& method, double amount) {
    // A method outside the four listed adds nothing to takings, though its order still counts in
    // revenue.
    for (size_t k = 0; k < kPaymentMethods.size(); ++k)
      if (method == kPaymentMethods[k]) sums[k] += amount;
  };
  for (const auto& o : orders) {
    f.revenue += o.total;
    f.count += 1;
    // Split parts replace the single method, and the order's total still counts once in revenue.
    if (!o.parts.empty()) {
      for (const auto& [m, a] : o.parts) add(m, a);
    } else {
      add(o.method, o.total);
    }
  }
  for (size_t k = 0; k < kPaymentMethods.size(); ++k)
    if (std::fabs(sums[k]) > 1e-9) f.byPayment.emplace_back(kPaymentMethods[k], sums[k]);
  return f;
}

double expectedCash(double openingCash, const ShiftFigures& f, double cashIn, double cashOut) {
  return openingCash + f.cash() + cashIn - cashOut;
}

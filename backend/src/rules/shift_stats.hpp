// Shift figures: revenue, count, takings by payment method, expected cash.
#pragma once
#include <array>
#include <string>
#include <utility>
#include <vector>

// The payment methods a till takes, in the order figures list them.
inline constexpr std::array<const char*, 4> kPaymentMethods = {"CASH", "MVOLA", "ORANGE_MONEY", "CARD"};

struct PaidOrder {
  double total = 0;
  std::string method;                                  // single payment
  std::vector<std::pair<std::string, double>> parts;   // split payment
};

struct ShiftFigures {
  double revenue = 0;
  int count = 0;
  std::vector<std::pair<std::string, double>> byPayment;  // CASH, MVOLA, ORANGE_MONEY, CARD; zeros left out
  double cash() const;
};

ShiftFigures shiftFigures(const std::vector<PaidOrder>& orders);
double expectedCash(double openingCash, const ShiftFigures& f, double cashIn, double cashOut);

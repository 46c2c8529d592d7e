// Billiard billing: the price of a played time from a table's tiers (integers throughout).
#pragma once
#include <cstdint>
#include <span>
#include <string>

struct PriceTier {
  int64_t hours;
  int64_t totalPrice;
};

int64_t billedPrice(std::span<const PriceTier> tiers, int64_t playedMs, int graceMinutes, int minimumMinutes);
// "{m} min" under one hour, else "{h}h{mm}".
std::string playedLabel(int64_t playedMs);

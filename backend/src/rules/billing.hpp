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
// The play time assumed for a session: the positive minutes sent, else the long-session duration when the
// linked order's total is above the threshold, else one hour.
int64_t expectedSessionMinutes(int64_t sentMinutes, double orderTotal, int64_t longThreshold, int64_t longMinutes);
// "{m} min" under one hour, else "{h}h{mm}".
std::string playedLabel(int64_t playedMs);

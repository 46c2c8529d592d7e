/*
 * Prices played time by greedily covering it with the largest hour tier that fits, while tracking
 * a cap: the cost so far plus the smallest tier that covers what is left. The cheaper of the two
 * is billed. Also gives the assumed session length and a label for played time.
 */
#include "rules/billing.hpp"

#include <algorithm>
#include <map>
#include <optional>

int64_t billedPrice(std::span<const PriceTier> tiers, int64_t playedMs, int graceMinutes, int minimumMinutes) {
  // Tiers under one hour are dropped, and repeated hour counts keep the cheapest price.
  std::map<int64_t, int64_t> usable;  // hours → cheapest price
  for (const auto& t : tiers) {
    if (t.hours < 1) continue;
    auto it = usable.find(t.hours);
    if (it == usable.end() || t.totalPrice < it->second) usable[t.hours] = t.totalPrice;
  }
  auto one = usable.find(1);
  // Without a one-hour tier nothing is billed.
  if (one == usable.end()) return 0;
  const int64_t p1 = one->second;
  // Played time is cut to whole minutes, with negative time counted as zero, then raised to the
  // minimum.
  int64_t m = std::max<int64_t>(playedMs < 0 ? 0 : playedMs / 60000, minimumMinutes);
  int64_t acc = 0;
  std::optional<int64_t> best;
  while (m > 0) {
    // Cap: the smallest tier that covers what is left.
    for (const auto& [h, price] : usable) {
      if (60 * h >= m) {
        best = std::min(best.value_or(acc + price), acc + price);
        break;
      }
    }
    if (m < 60) {
      // Under an hour is charged pro rata of the one-hour price, rounded to the nearest unit: 6000
      // an hour for 25 min gives (150000+30)/60 = 2500.
      acc += (p1 * m + 30) / 60;
      break;
    }
    // The largest tier that fits.
    auto fit = usable.upper_bound(m / 60);
    // upper_bound finds the first tier above m/60, so stepping back gives the largest tier that
    // fits; one exists because m is at least 60 and a one-hour tier is present.
    --fit;
    int64_t h = fit->first;
    acc += fit->second;
    int64_t r = m - 60 * h;
    // A remainder under the grace minutes is free: 65 min with grace 10 bills one hour, since r is
    // 5.
    if (r < graceMinutes) break;
    m = r;
  }
  return best ? std::min(*best, acc) : acc;
}

int64_t expectedSessionMinutes(int64_t sentMinutes, double orderTotal, int64_t longThreshold, int64_t longMinutes) {
  if (sentMinutes > 0) return sentMinutes;
  if (orderTotal > static_cast<double>(longThreshold) && longMinutes > 0) return longMinutes;
  return 60;
}

std::string playedLabel(int64_t playedMs) {
  int64_t minutes = playedMs < 0 ? 0 : playedMs / 60000;
  if (minutes < 60) return std::to_string(minutes) + " min";
  int64_t h = minutes / 60, mm = minutes % 60;
  return std::to_string(h) + "h" + (mm < 10 ? "0" : "") + std::to_string(mm);
}

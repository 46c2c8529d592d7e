// Billiard billing from a session's start and stop times, the table's tiers and the organisation's
// grace, minimum and long-session settings.
#include <gtest/gtest.h>

#include <vector>

#include "rules/billing.hpp"
#include "server/clock.hpp"

namespace {

using Tiers = std::vector<PriceTier>;

const Tiers kTwoTiers = {{1, 10000}, {2, 18000}};

struct BillingCase {
  const char* startedAt;
  const char* stoppedAt;
  Tiers tiers;
  int grace;
  int minimum;
  int64_t billed;
  const char* label;
};

int64_t billBetween(const BillingCase& c) {
  auto start = isoParse(c.startedAt), stop = isoParse(c.stoppedAt);
  EXPECT_TRUE(start && stop) << c.startedAt << " → " << c.stoppedAt;
  return billedPrice(c.tiers, *stop - *start, c.grace, c.minimum);
}

TEST(Billing, StartAndStopTimesAgainstTiers) {
  const std::vector<BillingCase> cases = {
      // Grace 10 and minimum 30, the organisation's defaults; seconds played are not billed.
      {"2026-03-16T07:00:00Z", "2026-03-16T08:15:00Z", kTwoTiers, 10, 30, 12500, "1h15"},
      {"2026-03-16T07:00:00Z", "2026-03-16T08:09:59.999Z", kTwoTiers, 10, 30, 10000, "1h09"},
      {"2026-03-16T07:00:00Z", "2026-03-16T08:10:00Z", kTwoTiers, 10, 30, 11667, "1h10"},
      // Across midnight and across an offset: only the played time counts.
      {"2026-03-16T23:30:00+03:00", "2026-03-17T00:45:00+03:00", kTwoTiers, 10, 30, 12500, "1h15"},
      {"2026-03-16T20:30:00Z", "2026-03-17T00:45:00+03:00", kTwoTiers, 10, 30, 12500, "1h15"},
      // A stop stamped before the start (a clock moved back) bills the minimum.
      {"2026-03-16T08:00:00Z", "2026-03-16T07:00:00Z", kTwoTiers, 10, 30, 5000, "0 min"},
      // Other settings: no grace bills every minute over; a one-hour minimum.
      {"2026-03-16T07:00:00Z", "2026-03-16T08:05:00Z", kTwoTiers, 0, 30, 10833, "1h05"},
      {"2026-03-16T07:00:00Z", "2026-03-16T07:20:00Z", kTwoTiers, 10, 60, 10000, "20 min"},
      {"2026-03-16T07:00:00Z", "2026-03-16T07:20:00Z", kTwoTiers, 10, 0, 3333, "20 min"},
      // 0-hour tiers ignored and the cheaper of two 1h tiers used, also under an hour.
      {"2026-03-16T07:00:00Z", "2026-03-16T07:30:00Z", {{0, 500}, {1, 12000}, {1, 10000}}, 10, 30, 5000, "30 min"},
      {"2026-03-16T07:00:00Z", "2026-03-16T07:05:00Z", {{0, 500}, {1, 12000}, {1, 10000}}, 10, 0, 833, "5 min"},
      // A table at 0 Ar bills nothing.
      {"2026-03-16T07:00:00Z", "2026-03-16T09:00:00Z", {{1, 0}}, 10, 30, 0, "2h00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(billBetween(c), c.billed) << c.startedAt << " → " << c.stoppedAt << " grace " << c.grace << " min "
                                        << c.minimum;
    EXPECT_EQ(playedLabel(*isoParse(c.stoppedAt) - *isoParse(c.startedAt)), c.label) << c.startedAt;
  }
}

TEST(Billing, ExpectedDurationFollowsTheLongSessionSettings) {
  struct Case {
    int64_t sent;
    double orderTotal;
    int64_t threshold, longMinutes, expected;
  };
  for (auto c : std::vector<Case>{
           {90, 50000, 30000, 120, 90},   // sent minutes are kept
           {0, 0, 30000, 120, 60},        // absent on a new order: one hour
           {0, 30000, 30000, 120, 60},    // at the threshold: not above it
           {0, 35000, 30000, 120, 120},   // above it: the long session
           {0, 35000, 40000, 150, 60},    // a higher threshold
           {0, 35000, 30000, 0, 60},      // a long duration of 0 never gives a 0-minute session
       })
    EXPECT_EQ(expectedSessionMinutes(c.sent, c.orderTotal, c.threshold, c.longMinutes), c.expected)
        << c.sent << " " << c.orderTotal << " " << c.threshold << " " << c.longMinutes;
}

}  // namespace

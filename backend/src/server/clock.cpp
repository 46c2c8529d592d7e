/*
 * Holds the process clock, which reads either real time shifted by an offset or a fixed frozen
 * instant, with every access under one mutex. It also converts between millisecond instants and
 * ISO 8601 or calendar-day strings, using integer day arithmetic that works before the epoch as
 * well.
 */
#include "server/clock.hpp"

#include <chrono>
#include <cstdio>
#include <regex>

Instant AdjustableClock::systemNow() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Instant AdjustableClock::now() const {
  std::lock_guard lk(mu_);
  // In real mode, the offset left by set, release or advance still applies.
  return frozen_ ? fixed_ : systemNow() + offset_;
}

void AdjustableClock::set(Instant t) {
  std::lock_guard lk(mu_);
  // Real mode keeps running: the offset is chosen so that now() reads t at this moment.
  if (frozen_) fixed_ = t;
  else offset_ = t - systemNow();
}

void AdjustableClock::freeze(std::optional<Instant> at) {
  std::lock_guard lk(mu_);
  Instant cur = frozen_ ? fixed_ : systemNow() + offset_;
  frozen_ = true;
  // Without at, the clock freezes at its current reading, so now() stops where it was.
  fixed_ = at ? *at : cur;
}

void AdjustableClock::release() {
  std::lock_guard lk(mu_);
  if (!frozen_) return;
  // The offset makes real time resume from the frozen reading: fixed 1000 with system 600 gives
  // offset 400.
  offset_ = fixed_ - systemNow();
  frozen_ = false;
}

void AdjustableClock::advance(int64_t ms) {
  std::lock_guard lk(mu_);
  if (frozen_) fixed_ += ms;
  else offset_ += ms;
}

void AdjustableClock::reset() {
  std::lock_guard lk(mu_);
  frozen_ = false;
  offset_ = 0;
  fixed_ = 0;
}

bool AdjustableClock::frozen() const {
  std::lock_guard lk(mu_);
  return frozen_;
}

int64_t daysFromCivil(int y, unsigned m, unsigned d) {
  // Treats January and February as the end of the previous year, so a leap day is the last day of
  // its shifted year; the era is floored for negative years. Tracing the epoch's own day gives
  // 719468 − 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  // The inverse of daysFromCivil, with the era floored so that negative day counts map to days
  // before the epoch.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yy + (m <= 2));
}

// Rounds toward negative infinity: floorDiv(-1, 86400000) is -1, so one millisecond before the
// epoch formats on the previous day at 23:59:59.999.
static int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string isoFormat(Instant t) {
  int64_t days = floorDiv(t, 86400000);
  int64_t rem = t - days * 86400000;
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, m, d, static_cast<int>(rem / 3600000),
                static_cast<int>(rem / 60000 % 60), static_cast<int>(rem / 1000 % 60), static_cast<int>(rem % 1000));
  return buf;
}

static bool validYmd(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1) return false;
  static const int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int max = len[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

std::optional<Instant> isoParse(const std::string& s) {
  static const std::regex re(
      R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?(Z|[+-]\d{2}:\d{2})$)");
  std::smatch mt;
  if (!std::regex_match(s, mt, re)) return std::nullopt;
  int y = std::stoi(mt[1]), mo = std::stoi(mt[2]), d = std::stoi(mt[3]);
  int h = std::stoi(mt[4]), mi = std::stoi(mt[5]);
  int sec = mt[6].matched ? std::stoi(mt[6]) : 0;
  int ms = 0;
  if (mt[7].matched) {
    std::string f = mt[7].str();
    // Fractions are padded or cut to milliseconds: .5 gives 500 and .123456 gives 123, with no
    // rounding.
    f.resize(3, '0');
    ms = std::stoi(f.substr(0, 3));
  }
  // Second 60 and out-of-range hours or minutes are refused, not carried over.
  if (!validYmd(y, mo, d) || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  int64_t off = 0;
  std::string tz = mt[8].str();
  if (tz != "Z") {
    int oh = std::stoi(tz.substr(1, 2)), om = std::stoi(tz.substr(4, 2));
    if (oh > 23 || om > 59) return std::nullopt;
    // A +03:00 offset is 10800000 ms, subtracted so that local 12:00 becomes 09:00Z.
    off = (oh * 60 + om) * 60000LL * (tz[0] == '-' ? -1 : 1);
  }
  int64_t days = daysFromCivil(y, mo, d);
  return days * 86400000 + h * 3600000LL + mi * 60000LL + sec * 1000LL + ms - off;
}

std::string localDate(Instant t, int offsetMinutes) {
  // Shifts into local time before flooring, so 22:00Z with offset +180 falls on the next local
  // day.
  int64_t days = floorDiv(t + offsetMinutes * 60000LL, 86400000);
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
  return buf;
}

bool isCalendarDate(const std::string& s) {
  static const std::regex re(R"(^(\d{4})-(\d{2})-(\d{2})$)");
  std::smatch mt;
  if (!std::regex_match(s, mt, re)) return false;
  return validYmd(std::stoi(mt[1]), std::stoi(mt[2]), std::stoi(mt[3]));
}

// Reads fixed positions with no checks, so ymd must already pass isCalendarDate; at offset +180,
// local midnight is 180 minutes before UTC midnight.
Instant localDayStart(const std::string& ymd, int offsetMinutes) {
  int y = std::stoi(ymd.substr(0, 4));
  unsigned m = static_cast<unsigned>(std::stoi(ymd.substr(5, 2)));
  unsigned d = static_cast<unsigned>(std::stoi(ymd.substr(8, 2)));
  return daysFromCivil(y, m, d) * 86400000 - offsetMinutes * 60000LL;
}

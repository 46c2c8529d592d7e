// The one clock of the back-end (adjustable by the test control) and ISO 8601 helpers.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

using Instant = int64_t;  // milliseconds since the epoch

class AdjustableClock {
 public:
  Instant now() const;
  void set(Instant t);         // keeps the mode: frozen stays frozen at t, real moves by an offset
  void freeze(std::optional<Instant> at = std::nullopt);
  void release();              // back to real time, keeping the current reading
  void advance(int64_t ms);
  void reset();                // real, offset 0
  bool frozen() const;

 private:
  static Instant systemNow();
  mutable std::mutex mu_;
  bool frozen_ = false;
  Instant fixed_ = 0;
  int64_t offset_ = 0;
};

std::string isoFormat(Instant t);
// Accepts YYYY-MM-DDTHH:MM[:SS[.fff]] followed by Z or ±HH:MM.
std::optional<Instant> isoParse(const std::string& s);

int64_t daysFromCivil(int y, unsigned m, unsigned d);
void civilFromDays(int64_t z, int& y, unsigned& m, unsigned& d);
// Local calendar date "YYYY-MM-DD" of an instant at a fixed UTC offset (minutes).
std::string localDate(Instant t, int offsetMinutes);
// Start of a local calendar day, as an instant.
Instant localDayStart(const std::string& ymd, int offsetMinutes);
// A real calendar day in the form YYYY-MM-DD.
bool isCalendarDate(const std::string& s);

/*
 * Validates week-hours arrays and calendar dates read from request bodies, throwing 400 on the
 * first bad value.
 */
#include "domains/hours.hpp"

#include <set>

#include "rules/validation.hpp"
#include "server/messages.hpp"

Json readWeek(const Body& b) {
  const Json& rows = b.array("hours");
  // At most seven rows; the set below rejects a repeated day, so each weekday 0–6 appears at most
  // once.
  if (rows.size() > 7) bad(msg::kWeekday);
  std::set<int64_t> seen;
  Json out = Json::array();
  for (const auto& r : rows) {
    if (!r.is_object()) Body::wrongType("hours", "objet");
    Body row(r);
    if (!row.present("dayOfWeek") || !isIntegral(r["dayOfWeek"])) bad(msg::kWeekday);
    // isIntegral was checked just above, so truncating the double is exact: 3.0 gives 3.
    int64_t day = static_cast<int64_t>(r["dayOfWeek"].get<double>());
    if (day < 0 || day > 6 || !seen.insert(day).second) bad(msg::kWeekday);
    // A missing isOpen counts as open. The times are checked even for a closed day, and a missing
    // or non-string time is passed to validHHmm as an empty string.
    bool open = row.optBool("isOpen").value_or(true);
    auto timeOf = [&](const char* k) { return r.contains(k) && r[k].is_string() ? r[k].get<std::string>() : ""; };
    std::string openTime = timeOf("openTime"), closeTime = timeOf("closeTime");
    if (!validHHmm(openTime) || !validHHmm(closeTime)) bad(msg::kHourFormat);
    out.push_back(Json{{"dayOfWeek", day}, {"isOpen", open}, {"openTime", openTime}, {"closeTime", closeTime}});
  }
  return out;
}

std::string readCalendarDate(const Body& b, const std::string& key) {
  if (!b.present(key)) Body::required(key);
  const Json& v = b.raw(key);
  // The value must be a string naming a real day, so a well-formed but impossible date also fails.
  if (!v.is_string() || !isCalendarDate(v.get<std::string>())) bad(msg::kDateFormat);
  return v.get<std::string>();
}

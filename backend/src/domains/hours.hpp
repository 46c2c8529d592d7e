// Week hours and calendar-day readers shared by the store and organisation settings.
#pragma once
#include <string>

#include "server/body.hpp"

// Reads "hours": [{dayOfWeek, isOpen, openTime, closeTime}] (no repeated day, HH:mm times).
Json readWeek(const Body& b);
// A YYYY-MM-DD real calendar day → else 400 "Date invalide (format AAAA-MM-JJ)".
std::string readCalendarDate(const Body& b, const std::string& key);

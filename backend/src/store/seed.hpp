#pragma once
#include <string>

#include "server/clock.hpp"
#include "server/settings.hpp"
#include "store/db.hpp"

// Loads a data set (demo, bare or none) into empty tables, inside the caller's transaction.
void seedData(Db& db, const Settings& s, const std::string& secret, const std::string& which, Instant now);
// Empties every table and loads a data set, inside the caller's write transaction.
void reseed(Db& db, const Settings& s, const std::string& secret, const std::string& which, Instant now);

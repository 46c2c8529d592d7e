#pragma once
#include "store/db.hpp"

// Applies the migrations up to the latest PRAGMA user_version, in one transaction.
void migrate(Db& db);
// Empties every table, inside the caller's write transaction (test control reset).
void emptyAllTables(Db& db);

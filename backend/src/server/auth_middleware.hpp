#pragma once
#include <string>

#include "server/context.hpp"

// Bearer token → Principal, checked against the access level (401 / 403).
Principal authenticate(Db& db, const std::string& authorization, Access access, Instant now);

// What the stores domain offers the others.
#pragma once
#include <optional>
#include <string>

#include "server/clock.hpp"

#include "store/db.hpp"

// Drops every store's override of a deleted menu item.
void deleteItemOverrides(Db& db, const std::string& itemId);
// An active store with no hours yet.
void insertStore(Db& db, const std::string& id, const std::string& orgId, const std::string& name,
                 const std::optional<std::string>& address, const std::optional<std::string>& phone,
                 const std::optional<std::string>& openingHours, Instant now);

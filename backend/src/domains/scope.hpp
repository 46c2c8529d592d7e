// Store scope: the caller's organisation owns the store (404), and a STAFF account was granted it (403).
#pragma once
#include <string>
#include <vector>

#include "server/context.hpp"

// A store of the caller's organisation (404 "Magasin introuvable" otherwise) within the STAFF scope (403).
void requireStore(Ctx& c, const std::string& storeId);
// requireStore, and the store must be active (409 "Ce magasin est inactif").
void requireActiveStore(Ctx& c, const std::string& storeId);
// STAFF scope only (the store is known to be the organisation's).
void requireStoreAccess(Ctx& c, const std::string& storeId);
// The required storeId query parameter, checked as requireStore does.
std::string queryStore(Ctx& c);
// Narrows a list query on a table with a store_id column to the storeId query parameter (checked as
// requireStore does) or, for a STAFF account without one, to the stores it was granted.
void scopeToStores(Ctx& c, std::string& sql, std::vector<Arg>& args);

/*
 * Store checks shared by the domain handlers: a store must belong to the caller's organisation
 * (404), and for a STAFF caller it must also be granted in store_users (403). requireStore runs
 * the organisation check first, so an unknown store answers 404 before any 403.
 */
#include "domains/scope.hpp"

#include "server/messages.hpp"

void requireStore(Ctx& c, const std::string& storeId) {
  if (!c.db().q1("SELECT id FROM stores WHERE id = ? AND org_id = ?", {storeId, c.org()})) notFound("Magasin");
  requireStoreAccess(c, storeId);
}

void requireActiveStore(Ctx& c, const std::string& storeId) {
  requireStore(c, storeId);
  if (!c.db().q1("SELECT id FROM stores WHERE id = ? AND is_active = 1", {storeId})) conflict(msg::kStoreInactive);
}

std::string queryStore(Ctx& c) {
  std::string storeId = c.query().req("storeId");
  requireStore(c, storeId);
  return storeId;
}

void scopeToStores(Ctx& c, std::string& sql, std::vector<Arg>& args) {
  // With no storeId, only a STAFF caller is narrowed; other callers keep every store the query
  // already matches.
  if (auto s = c.query().opt("storeId")) {
    requireStore(c, *s);
    sql += " AND store_id = ?";
    args.emplace_back(*s);
  } else if (c.isStaff()) {
    sql += " AND store_id IN (SELECT store_id FROM store_users WHERE user_id = ?)";
    args.emplace_back(c.who().userId);
  }
}

void requireStoreAccess(Ctx& c, const std::string& storeId) {
  if (!c.isStaff()) return;
  if (!c.db().q1("SELECT 1 AS ok FROM store_users WHERE store_id = ? AND user_id = ?", {storeId, c.who().userId}))
    forbidden(msg::kStoreDenied);
}

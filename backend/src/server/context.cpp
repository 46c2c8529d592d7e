#include "server/context.hpp"

#include <httplib.h>

#include "server/crypto.hpp"
#include "server/messages.hpp"

Query Ctx::query() const { return Query(req.params); }

const std::string& Ctx::org() const {
  if (principal.orgId.empty()) forbidden(msg::kOrgOnly);
  return principal.orgId;
}

void Ctx::requireStore(const std::string& storeId) {
  if (!app.db().q1("SELECT id FROM stores WHERE id = ? AND org_id = ?", {storeId, org()})) notFound("Magasin");
  requireStoreAccess(storeId);
}

std::string Ctx::queryStore() {
  std::string storeId = query().req("storeId");
  requireStore(storeId);
  return storeId;
}

void Ctx::scopeToStores(std::string& sql, std::vector<Arg>& args) {
  if (auto s = query().opt("storeId")) {
    requireStore(*s);
    sql += " AND store_id = ?";
    args.emplace_back(*s);
  } else if (isStaff()) {
    sql += " AND store_id IN (SELECT store_id FROM store_users WHERE user_id = ?)";
    args.emplace_back(principal.userId);
  }
}

void Ctx::requireStoreAccess(const std::string& storeId) {
  if (!isStaff()) return;
  if (!app.db().q1("SELECT 1 AS ok FROM store_users WHERE store_id = ? AND user_id = ?", {storeId, principal.userId}))
    forbidden(msg::kStoreDenied);
}

void Ctx::audit(const std::string& action, const std::string& type, const std::string& id) {
  app.db().exec(
      "INSERT INTO audit_log (id, org_id, action, resource_type, resource_id, user_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {newId("aud"), principal.orgId.empty() ? Arg(nullptr) : Arg(principal.orgId), action, type, id,
       principal.userId.empty() ? Arg(nullptr) : Arg(principal.userId), now});
}

std::string Ctx::header(const std::string& name) const { return req.get_header_value(name); }

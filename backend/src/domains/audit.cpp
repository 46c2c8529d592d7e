/*
 * Adds one audit_log row per call, taking the organisation and the user from the request's
 * principal.
 */
#include "domains/audit.hpp"

#include "server/crypto.hpp"

// An empty organisation or user id is stored as NULL, as for an operator who has no organisation.
void audit(Ctx& c, const std::string& action, const std::string& type, const std::string& id) {
  const Principal& p = c.who();
  c.db().exec(
      "INSERT INTO audit_log (id, org_id, action, resource_type, resource_id, user_id, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {newId("aud"), p.orgId.empty() ? Arg(nullptr) : Arg(p.orgId), action, type, id,
       p.userId.empty() ? Arg(nullptr) : Arg(p.userId), c.now});
}

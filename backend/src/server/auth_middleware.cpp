/*
 * Turns an Authorization header into the signed-in Principal by looking up the hashed bearer
 * token, then refuses roles that the route's access level does not admit.
 */
#include "server/auth_middleware.hpp"

#include "server/crypto.hpp"
#include "server/messages.hpp"

Principal authenticate(Db& db, const std::string& authorization, Access access, Instant now) {
  // Public and Credentials routes get an empty Principal without the header being read.
  if (access == Access::Public || access == Access::Credentials) return {};
  const std::string prefix = "Bearer ";
  // The header must be "Bearer " exactly, followed by at least one character.
  if (authorization.size() <= prefix.size() || authorization.compare(0, prefix.size(), prefix) != 0)
    unauthorized(msg::kAuthRequired);
  std::string token = authorization.substr(prefix.size());
  auto row = db.q1(
      "SELECT t.session_id, s.user_id, u.role, u.org_id, u.is_active, o.is_active AS org_active "
      "FROM auth_tokens t JOIN auth_sessions s ON s.id = t.session_id JOIN users u ON u.id = s.user_id "
      "LEFT JOIN organizations o ON o.id = u.org_id "
      "WHERE t.hash = ? AND t.kind = 'ACCESS' AND t.revoked_at IS NULL AND t.expires_at > ? AND s.revoked_at IS NULL",
      {tokenHash(token), now});
  // Refused alike when the token is unknown, revoked or expired, the session is revoked, the user
  // is inactive, or the user's organisation is inactive; a user with no organisation passes that
  // last test.
  if (!row || !row->b("is_active") || (!row->null("org_id") && !row->b("org_active")))
    unauthorized(msg::kSessionExpired);
  Principal p{row->s("user_id"), row->s("role"), row->os("org_id").value_or(""), row->s("session_id")};
  // SUPER_ADMIN is not a member, so Member and Admin routes refuse it; any other access level
  // accepts every role.
  bool member = p.role == "ADMIN" || p.role == "STAFF";
  switch (access) {
    case Access::Member:
      if (!member) forbidden(msg::kOrgOnly);
      break;
    case Access::Admin:
      if (!member) forbidden(msg::kOrgOnly);
      if (p.role != "ADMIN") forbidden(msg::kAdminOnly);
      break;
    case Access::Super:
      if (p.role != "SUPER_ADMIN") forbidden(msg::kSuperOnly);
      break;
    default:
      break;
  }
  return p;
}

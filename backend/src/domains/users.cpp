// Staff accounts of an organisation.
#include "domains/audit.hpp"
#include "domains/auth/auth_store.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "rules/validation.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Lists the accounts of the caller's organisation, oldest first; rowid orders accounts created at
// the same instant.
Json listUsers(Ctx& c) {
  Json out = Json::array();
  for (auto& u : c.db().q("SELECT id, full_name, email, role, is_active, pin_key FROM users WHERE org_id = ? ORDER BY created_at, rowid",
                          {c.org()}))
    out.push_back(userJson(u));
  return out;
}

Json createUser(Ctx& c) {
  Body b = c.body();
  std::string org = c.org();
  std::string role = b.str("role", kNameMax);
  // SUPER_ADMIN gets a forbidden error before the role check, so only ADMIN or STAFF reach
  // insertAccount.
  if (role == "SUPER_ADMIN") forbidden(msg::kRoleReserved);
  if (role != "ADMIN" && role != "STAFF") bad(msg::kRoleInvalid);
  std::string id = insertAccount(c, org, role, readAccount(b, true));
  audit(c, "USER_CREATED", "User", id);
  return userJson(*userRow(c.db(), id));
}

Json updateUser(Ctx& c) {
  auto u = c.db().q1("SELECT id, role, is_active FROM users WHERE id = ? AND org_id = ?", {c.param("id"), c.org()});
  if (!u) notFound("Utilisateur");
  bool active = c.body().boolean("isActive");
  // The guards apply only when an active account is being disabled; enabling an account, or
  // sending the state it already has, skips them.
  if (!active && u->b("is_active")) {
    if (u->s("id") == c.who().userId) conflict(msg::kCannotDisableSelf);
    // With a count of 1 this admin is the only active one, and disabling it would leave the
    // organisation without an active admin.
    if (u->s("role") == "ADMIN" &&
        c.db().scalar("SELECT COUNT(*) FROM users WHERE org_id = ? AND role = 'ADMIN' AND is_active = 1", {c.org()}) <= 1)
      conflict(msg::kLastAdmin);
  }
  c.db().exec("UPDATE users SET is_active = ? WHERE id = ?", {active, u->s("id")});
  // Only a disable calls revokeUserSessions; enabling leaves sessions as they are.
  if (!active) revokeUserSessions(c.db(), u->s("id"), c.now);
  audit(c, "USER_UPDATED", "User", u->s("id"));
  return userJson(*userRow(c.db(), u->s("id")));
}

}  // namespace

std::vector<RouteSpec> userRoutes() {
  return {
      {Method::Get, "/users", Access::Admin, Env::Result, listUsers},
      {Method::Post, "/users", Access::Admin, Env::Result, keyed<createUser>},
      {Method::Patch, "/users/{id}", Access::Admin, Env::Result, updateUser},
  };
}

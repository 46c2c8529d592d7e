// Loyalty customers, counters and audit history.
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "server/messages.hpp"

namespace {

Json customerJson(const Row& r) {
  return Json{{"id", r.s("id")}, {"fullName", r.s("full_name")}, {"phoneNumber", r.s("phone_number")}};
}

Json listCustomers(Ctx& c) {
  Json out = Json::array();
  for (auto& r : c.db().q("SELECT * FROM customers WHERE org_id = ? ORDER BY full_name COLLATE NOCASE, rowid", {c.org()}))
    out.push_back(customerJson(r));
  return out;
}

Json stats(Ctx& c) {
  const std::string& org = c.org();
  Db& db = c.db();
  return Json{{"customers", db.scalar("SELECT COUNT(*) FROM customers WHERE org_id = ?", {org})},
              {"cards", db.scalar("SELECT COUNT(*) FROM loyalty_cards WHERE org_id = ?", {org})},
              {"purchases", db.scalar("SELECT COUNT(*) FROM purchases WHERE org_id = ?", {org})},
              {"rewards", db.scalar("SELECT COUNT(*) FROM rewards r JOIN loyalty_cards k ON k.id = r.card_id "
                                    "WHERE k.org_id = ?",
                                    {org})},
              {"auditEvents", db.scalar("SELECT COUNT(*) FROM audit_log WHERE org_id = ?", {org})}};
}

Json history(Ctx& c) {
  Json logs = Json::array();
  for (auto& r : c.db().q(
           "SELECT a.id, a.action, a.resource_type, a.created_at, u.full_name FROM audit_log a "
           "LEFT JOIN users u ON u.id = a.user_id WHERE a.org_id = ? ORDER BY a.created_at DESC, a.rowid DESC LIMIT 100",
           {c.org()})) {
    Json e = {{"id", r.s("id")},
              {"action", r.s("action")},
              {"resourceType", r.s("resource_type")},
              {"createdAt", isoFormat(r.i("created_at"))}};
    if (!r.null("full_name")) e["user"] = Json{{"fullName", r.s("full_name")}};
    logs.push_back(std::move(e));
  }
  return Json{{"logs", std::move(logs)}};
}

}  // namespace

std::vector<RouteSpec> loyaltyRoutes() {
  return {
      {Method::Get, "/loyalty/customers", Access::Member, Env::Result, listCustomers},
      {Method::Get, "/loyalty/stats", Access::Admin, Env::Result, stats},
      {Method::Get, "/loyalty/history", Access::Admin, Env::Result, history},
  };
}

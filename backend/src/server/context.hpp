// Ctx: what a handler is given for one request.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app.hpp"
#include "server/body.hpp"

namespace httplib {
struct Request;
}

struct Principal {
  std::string userId;
  std::string role;   // ADMIN | STAFF | SUPER_ADMIN
  std::string orgId;  // empty for an operator
  std::string sessionId;
  bool valid() const { return !userId.empty(); }
};

struct Ctx {
  App& app;
  const httplib::Request& req;
  const RouteSpec& route;
  std::map<std::string, std::string> params;
  Json json = Json::object();
  Principal principal;
  Instant now = 0;
  std::string clientAddr;
  std::vector<std::function<void()>> afterCommit;

  Db& db() { return app.db(); }
  const Settings& settings() const { return app.settings(); }
  const std::string& param(const std::string& k) const { return params.at(k); }
  Body body() const { return Body(json); }
  Query query() const;
  const Principal& who() const { return principal; }
  bool isAdmin() const { return principal.role == "ADMIN"; }
  // A STAFF account works only in the stores it was granted.
  bool isStaff() const { return principal.role == "STAFF"; }
  // The caller's organisation; 403 for an operator.
  const std::string& org() const;
  // A store of the caller's organisation (404 "Magasin introuvable" otherwise) within the STAFF scope (403).
  void requireStore(const std::string& storeId);
  // STAFF scope only (the store is known to be the organisation's).
  void requireStoreAccess(const std::string& storeId);
  // The required storeId query parameter, checked as requireStore does.
  std::string queryStore();
  // Narrows a list query on a table with a store_id column to the storeId query parameter (checked as
  // requireStore does) or, for a STAFF account without one, to the stores it was granted.
  void scopeToStores(std::string& sql, std::vector<Arg>& args);
  void audit(const std::string& action, const std::string& type, const std::string& id);
  std::string header(const std::string& name) const;
};

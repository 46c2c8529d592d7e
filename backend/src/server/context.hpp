// Ctx: what a handler is given for one request. The server layer's own types only: no App, no domain.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/body.hpp"
#include "server/request.hpp"
#include "server/router.hpp"
#include "server/services.hpp"
#include "store/db.hpp"

struct Principal {
  std::string userId;
  std::string role;   // ADMIN | STAFF | SUPER_ADMIN
  std::string orgId;  // empty for an operator
  std::string sessionId;
  bool valid() const { return !userId.empty(); }
};

// An answer that is not JSON (a media file): written as is instead of the route's envelope; `file`, when set, is a
// path whose bytes are sent from disk as the client reads them, in place of `bytes`.
struct RawAnswer {
  std::string contentType;
  std::string bytes;
  std::string file;
};

struct Ctx {
  Ctx(Services& services, Db& database, const Request& request, const RouteSpec& spec)
      : svc(services), db_(database), req(request), route(spec) {}

  Services& svc;
  Db& db_;
  const Request& req;
  const RouteSpec& route;
  std::map<std::string, std::string> params;
  Json json = Json::object();
  Principal principal;
  Instant now = 0;
  std::string clientAddr;
  std::vector<std::function<void()>> afterCommit;  // run once the transaction is committed
  std::vector<std::function<void()>> onRollback;   // run when it is not
  std::vector<std::pair<std::string, std::string>> replyHeaders;
  std::optional<RawAnswer> raw;
  // The payload already written as JSON text in ASCII (a long list): wrapped in the route's envelope as it stands.
  std::optional<std::string> dumpedPayload;
  // The payload written piece by piece as JSON text in ASCII, for a list too long to be held whole: each call appends
  // the next piece to `out` and answers false once it has written the last. The pieces are read in this request's
  // transaction, which stays open until the last one has left.
  std::function<bool(std::string& out)> streamedPayload;
  std::function<void(const std::function<void()>&)> unlockedHook;  // set by the server

  Db& db() { return db_; }
  const Settings& settings() const { return svc.settings; }
  AdjustableClock& clock() { return svc.clock; }
  Throttle& throttle() { return svc.throttle; }
  const std::string& secret() const { return svc.secret; }
  std::string publicUrl() const { return svc.publicUrl(); }
  const std::string& param(const std::string& k) const { return params.at(k); }
  Body body() const { return Body(json); }
  Query query() const;
  const Principal& who() const { return principal; }
  bool isAdmin() const { return principal.role == "ADMIN"; }
  // A STAFF account works only in the stores it was granted.
  bool isStaff() const { return principal.role == "STAFF"; }
  // The caller's organisation; 403 for an operator.
  const std::string& org() const;
  std::string header(const std::string& name) const;
  // Runs `work` (a slow computation such as a password hash) with the database free for the other requests. Only
  // before the handler's first write; rows read before it may have changed when it returns.
  void unlocked(const std::function<void()>& work);
};

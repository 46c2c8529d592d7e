/*
 * Ctx's out-of-line helpers: the request's query and headers, the caller's organisation, and
 * running slow work through the server's hook.
 */
#include "server/context.hpp"

#include "server/messages.hpp"

Query Ctx::query() const { return Query(req.params); }

const std::string& Ctx::org() const {
  // An operator has no organisation, so it is refused with kOrgOnly instead of being given an
  // empty id.
  if (principal.orgId.empty()) forbidden(msg::kOrgOnly);
  return principal.orgId;
}

std::string Ctx::header(const std::string& name) const { return req.get_header_value(name); }

void Ctx::unlocked(const std::function<void()>& work) {
  // With no hook set by the server, the work runs directly on this thread.
  if (unlockedHook) unlockedHook(work);
  else work();
}

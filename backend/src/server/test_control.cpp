/*
 * Serves the test-control routes: putting server state and data back to a named seed, reading and
 * steering the adjustable clock, adding and clearing fault rules, and setting or dropping a
 * manifest override. Each handler reads the request's JSON body from the context, acts on the
 * shared Services, and answers a JSON object carrying ok true. Input that fails a check is handed
 * to bad or to Body's refusal helpers. testControlRoutes binds the handlers to their methods and
 * paths, all with public access.
 */
#include "server/test_control.hpp"

#include <filesystem>

#include "server/body.hpp"
#include "server/context.hpp"
#include "server/messages.hpp"
#include "store/seed.hpp"

namespace fs = std::filesystem;

namespace {

Json ok() { return Json{{"ok", true}}; }

// The key must hold a string that isoParse accepts; a non-string or an unparseable text both reach
// bad, with the key's name in the message.
Instant readTime(const Json& body, const std::string& key) {
  if (!body[key].is_string()) bad("Date invalide : " + key);
  auto t = isoParse(body[key].get<std::string>());
  if (!t) bad("Date invalide : " + key);
  return *t;
}

Json reset(Ctx& c) {
  const Json& body = c.json;
  std::string seed = c.settings().seed;
  // An absent or null seed keeps the settings' seed; a given one must be "demo", "bare" or "none".
  if (body.contains("seed") && !body["seed"].is_null()) {
    if (!body["seed"].is_string()) Body::wrongType("seed", "texte");
    seed = body["seed"].get<std::string>();
    if (seed != "demo" && seed != "bare" && seed != "none") Body::invalid("seed");
  }
  std::optional<Instant> at;
  if (body.contains("now") && !body["now"].is_null()) at = readTime(body, "now");
  Services& s = c.svc;
  // The clock is reset, and frozen at now when one was given, before reseeding, so the seeded data
  // and the answered now use the same instant.
  s.clock.reset();
  if (at) s.clock.freeze(at);
  s.faults.clear();
  s.throttle.reset();
  s.setManifestOverride(std::nullopt);
  std::error_code ec;
  // Errors go into ec and are not checked, so a missing media folder or an entry that cannot be
  // removed does not stop the reset; the folder itself stays.
  for (auto& entry : fs::directory_iterator(s.mediaDir, ec)) fs::remove_all(entry.path(), ec);
  reseed(c.db(), s.settings, s.secret, seed, s.clock.now());
  Json out = ok();
  out["seed"] = seed;
  out["now"] = isoFormat(s.clock.now());
  return out;
}

Json clockAnswer(Ctx& c) {
  Json out = ok();
  out["now"] = isoFormat(c.clock().now());
  out["frozen"] = c.clock().frozen();
  return out;
}

Json setClock(Ctx& c) {
  const Json& body = c.json;
  AdjustableClock& clock = c.clock();
  // The steps run in a fixed order: now (set, or frozen when freeze is true), or a freeze at the
  // current time when no now is given, then advanceMs, then release.
  bool freeze = body.value("freeze", false);
  if (body.contains("now") && !body["now"].is_null()) {
    Instant t = readTime(body, "now");
    if (freeze) clock.freeze(t);
    else clock.set(t);
  } else if (freeze) {
    clock.freeze();
  }
  if (body.contains("advanceMs")) {
    // Only an integer is accepted: 1.5 is refused as the wrong type.
    if (!body["advanceMs"].is_number_integer()) Body::wrongType("advanceMs", "entier");
    clock.advance(body["advanceMs"].get<int64_t>());
  }
  if (body.value("release", false)) clock.release();
  return clockAnswer(c);
}

Json addFault(Ctx& c) {
  FaultRule r;
  Body b = c.body();
  r.method = b.oneOf("method", {"GET", "POST", "PUT", "PATCH", "DELETE"});
  r.pattern = b.str("pattern");
  r.stage = b.oneOf("stage", {"before", "beforeCommit", "afterCommit"});
  r.delayMs = b.optIntg("delayMs", 0, 60000).value_or(0);
  // The default status depends on the rule: delayMs 200 at stage "before" gives 0, so the rule
  // only delays; delayMs 0, or any delay at "afterCommit", gives 500.
  r.status = static_cast<int>(b.optIntg("status", 0, 599).value_or(r.delayMs > 0 && r.stage != "afterCommit" ? 0 : 500));
  r.error = b.optStr("error").value_or("");
  // An absent times becomes -1; a given one must lie from 1 to 1000000.
  r.times = static_cast<int>(b.optIntg("times", 1, 1000000).value_or(-1));
  c.svc.faults.add(r);
  return ok();
}

Json clearFaults(Ctx& c) {
  c.svc.faults.clear();
  return ok();
}

Json setManifest(Ctx& c) {
  const Json& body = c.json;
  // An absent or null manifest drops the override.
  if (!body.contains("manifest") || body["manifest"].is_null()) c.svc.setManifestOverride(std::nullopt);
  else c.svc.setManifestOverride(body["manifest"]);
  return ok();
}

}  // namespace

std::vector<RouteSpec> testControlRoutes() {
  return {
      {Method::Post, "/reset", Access::Public, Env::Body, reset},
      {Method::Get, "/clock", Access::Public, Env::Body, clockAnswer},
      {Method::Post, "/clock", Access::Public, Env::Body, setClock},
      {Method::Post, "/faults", Access::Public, Env::Body, addFault},
      {Method::Delete, "/faults", Access::Public, Env::Body, clearFaults},
      {Method::Put, "/manifest", Access::Public, Env::Body, setManifest},
  };
}

#include "server/test_control.hpp"

#include <httplib.h>

#include <filesystem>

#include "domains/test_hooks.hpp"
#include "server/body.hpp"
#include "server/messages.hpp"

namespace fs = std::filesystem;

static Instant readTime(const Json& body, const std::string& key) {
  if (!body[key].is_string()) bad("Date invalide : " + key);
  auto t = isoParse(body[key].get<std::string>());
  if (!t) bad("Date invalide : " + key);
  return *t;
}

Json testControl(App& app, Method m, const std::string& path, const Json& body, const httplib::Request& req) {
  Json ok = {{"ok", true}};
  if (path == "reset" && m == Method::Post) {
    std::string seed = app.settings().seed;
    if (body.contains("seed") && !body["seed"].is_null()) {
      if (!body["seed"].is_string()) Body::wrongType("seed", "texte");
      seed = body["seed"].get<std::string>();
      if (seed != "demo" && seed != "bare" && seed != "none") Body::invalid("seed");
    }
    std::optional<Instant> at;
    if (body.contains("now") && !body["now"].is_null()) at = readTime(body, "now");
    std::lock_guard lk(app.db().mutex());
    app.clock().reset();
    if (at) app.clock().freeze(at);
    app.faults().clear();
    app.throttle().reset();
    {
      std::lock_guard mk(app.manifestMu);
      app.manifestOverride.reset();
    }
    std::error_code ec;
    for (auto& entry : fs::directory_iterator(app.mediaDir(), ec)) fs::remove_all(entry.path(), ec);
    app.reseed(seed);
    ok["seed"] = seed;
    ok["now"] = isoFormat(app.clock().now());
    return ok;
  }
  if (path == "clock" && (m == Method::Get || m == Method::Post)) {
    if (m == Method::Post) {
      bool freeze = body.value("freeze", false);
      if (body.contains("now") && !body["now"].is_null()) {
        Instant t = readTime(body, "now");
        if (freeze) app.clock().freeze(t);
        else app.clock().set(t);
      } else if (freeze) {
        app.clock().freeze();
      }
      if (body.contains("advanceMs")) {
        if (!body["advanceMs"].is_number_integer()) Body::wrongType("advanceMs", "entier");
        app.clock().advance(body["advanceMs"].get<int64_t>());
      }
      if (body.value("release", false)) app.clock().release();
    }
    ok["now"] = isoFormat(app.clock().now());
    ok["frozen"] = app.clock().frozen();
    return ok;
  }
  if (path == "tokens/expire" && m == Method::Post) {
    std::lock_guard lk(app.db().mutex());
    Instant past = app.clock().now() - 1;
    if (body.contains("email") && body["email"].is_string()) {
      app.db().exec(
          "UPDATE auth_tokens SET expires_at = ? WHERE kind = 'ACCESS' AND session_id IN (SELECT s.id FROM "
          "auth_sessions s JOIN users u ON u.id = s.user_id WHERE u.email_key = ?)",
          {past, lower(trim(body["email"].get<std::string>()))});
    } else {
      app.db().exec("UPDATE auth_tokens SET expires_at = ? WHERE kind = 'ACCESS'", {past});
    }
    return ok;
  }
  if (path == "faults" && (m == Method::Post || m == Method::Delete)) {
    if (m == Method::Delete) {
      app.faults().clear();
      return ok;
    }
    FaultRule r;
    Body b(body);
    r.method = b.oneOf("method", {"GET", "POST", "PUT", "PATCH", "DELETE"});
    r.pattern = b.str("pattern");
    r.stage = b.oneOf("stage", {"before", "beforeCommit", "afterCommit"});
    r.delayMs = b.optIntg("delayMs", 0, 60000).value_or(0);
    r.status = static_cast<int>(b.optIntg("status", 0, 599).value_or(r.delayMs > 0 && r.stage == "before" ? 0 : 500));
    r.error = b.optStr("error").value_or("");
    r.times = static_cast<int>(b.optIntg("times", 1, 1000000).value_or(-1));
    app.faults().add(r);
    return ok;
  }
  if (path == "manifest" && m == Method::Put) {
    std::lock_guard mk(app.manifestMu);
    if (!body.contains("manifest") || body["manifest"].is_null()) app.manifestOverride.reset();
    else app.manifestOverride = body["manifest"];
    return ok;
  }
  if (auto answer = testHook(app, m, path, body, req)) return *answer;
  throw ApiError(404, msg::kUnknownRoute);
}

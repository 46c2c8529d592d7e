#include "support/test_backend.hpp"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TestBackend::TestBackend(const std::string& seed, bool testControl) {
  // mkdtemp replaces the trailing six X's in place, so the buffer must be writable; on success
  // tmpl holds the new folder's name.
  std::string tmpl = (fs::temp_directory_path() / "till-backend-test-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  Settings s;
  s.host = "127.0.0.1";
  // Port 0 lets the system pick a free port; TestBackend::port() asks the App for the one it
  // actually bound.
  s.port = 0;
  s.db = dir_ + "/backend.sqlite3";
  s.mediaDir = dir_ + "/media";
  s.secretFile = dir_ + "/backend.secret";
  s.hashStrength = HashStrength::Min;
  s.testControl = testControl;
  // 180 minutes puts local time three hours ahead of UTC.
  s.utcOffsetMinutes = 180;
  s.seed = seed;
  s.log = LogLevel::Error;
  app_ = std::make_unique<App>(s);
  // The clock is frozen before start, so every request sees the same instant until a test moves
  // it. The parse result is dereferenced without a check.
  app_->clock().freeze(*isoParse("2026-03-16T07:00:00.000Z"));
  app_->start();
}

// The App is stopped before it is destroyed, and the folder goes last. The error_code form keeps a
// failed removal from throwing out of the destructor.
TestBackend::~TestBackend() {
  app_->stop();
  app_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

Api::Api(int port) : port_(port) {}

// A request that got no answer (no connection, timeout) gives status 0 and an empty body. A body
// that is empty or not JSON leaves json null instead of throwing.
Reply toReply(const httplib::Result& r) {
  Reply out;
  if (!r) return out;
  out.status = r->status;
  out.headers = r->headers;
  out.body = r->body;
  try {
    out.json = r->body.empty() ? Json() : Json::parse(r->body);
  } catch (...) {
  }
  return out;
}

Reply Api::raw(const std::string& method, const std::string& path, const std::string& bytes, const std::string& token,
               const httplib::Headers& extra) {
  // A new client per call, so each request opens its own connection. URL encoding is off so paths
  // go out exactly as the test wrote them.
  httplib::Client cli("127.0.0.1", port_);
  cli.set_read_timeout(30, 0);
  cli.set_url_encode(false);
  httplib::Headers h = extra;
  // An empty token sends no Authorization header at all.
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  // The content type and bytes are used only by POST, PUT and PATCH; GET, DELETE and OPTIONS send
  // no body.
  const char* ct = "application/json";
  if (method == "GET") return toReply(cli.Get(path, h));
  if (method == "DELETE") return toReply(cli.Delete(path, h));
  if (method == "POST") return toReply(cli.Post(path, h, bytes, ct));
  if (method == "PUT") return toReply(cli.Put(path, h, bytes, ct));
  if (method == "PATCH") return toReply(cli.Patch(path, h, bytes, ct));
  if (method == "OPTIONS") return toReply(cli.Options(path, h));
  throw std::runtime_error("unknown method " + method);
}

Reply Api::get(const std::string& path, const std::string& token) { return raw("GET", path, "", token); }
Reply Api::post(const std::string& path, const Json& body, const std::string& token) {
  return raw("POST", path, body.dump(), token);
}
Reply Api::put(const std::string& path, const Json& body, const std::string& token) {
  return raw("PUT", path, body.dump(), token);
}
Reply Api::patch(const std::string& path, const Json& body, const std::string& token) {
  return raw("PATCH", path, body.dump(), token);
}
Reply Api::del(const std::string& path, const std::string& token) { return raw("DELETE", path, "", token); }

Json Api::loginBody(const std::string& email, const std::string& password) {
  return Json{{"email", email}, {"password", password}};
}

// Any status but 200 throws, carrying the answer's body in the message.
static std::string tokenOf(const Reply& r) {
  if (r.status != 200) throw std::runtime_error("sign-in failed: " + r.body);
  return r.json["accessToken"].get<std::string>();
}

std::string Api::admin() {
  return tokenOf(post("/api/auth/login", loginBody("admin@creperie-du-port.test", "Admin#2026")));
}
std::string Api::staff() {
  return tokenOf(post("/api/auth/login", loginBody("caisse@creperie-du-port.test", "Caisse#2026")));
}
std::string Api::op() {
  return tokenOf(post("/api/super/auth/login", loginBody("operateur@plateforme.test", "Operateur#2026")));
}

// The first element whose name matches wins; elements without a name are compared as an empty
// string.
std::string Api::idByName(const Json& list, const std::string& name) {
  for (const auto& e : list)
    if (e.value("name", "") == name) return e["id"].get<std::string>();
  throw std::runtime_error("no element named " + name);
}

// Signs in as the operator, creates the organisation with all four features, then signs in its
// admin. The steps run in order because each needs an id from the one before: the item needs the
// category. Only the creation's status is checked.
Api::OtherOrg Api::otherOrg() {
  std::string op = this->op();
  Json body = {{"name", "Autre Resto"},
               {"slug", "autre-resto"},
               {"storeName", "Autre Magasin"},
               {"features", {{"pos", true}, {"orders", true}, {"billiard", true}, {"loyalty", true}}},
               {"admin", {{"fullName", "Autre Admin"}, {"email", "admin@autre-resto.test"}, {"password", "Autre#2026x"}}}};
  auto created = post("/api/super/organizations", body, op);
  if (created.status != 200) throw std::runtime_error("organisation not created: " + created.body);
  OtherOrg o;
  o.orgId = created.json["data"]["id"].get<std::string>();
  // The sign-in names the new organisation by its slug.
  auto login = post("/api/auth/login", {{"email", "admin@autre-resto.test"}, {"password", "Autre#2026x"}, {"organization", "autre-resto"}});
  o.token = tokenOf(login);
  auto config = get("/api/config", o.token);
  // Creation answers under "data", while config and the menu answer under "result".
  o.storeId = config.json["result"]["defaultStoreId"].get<std::string>();
  auto cat = post("/api/menu/categories", {{"name", "Plats"}, {"sortOrder", 1}}, o.token);
  o.categoryId = cat.json["result"]["id"].get<std::string>();
  auto item = post("/api/menu/items", {{"categoryId", o.categoryId}, {"name", "Riz"}, {"price", 4000}, {"packagingPrice", 0}, {"isDeliverable", true}}, o.token);
  o.itemId = item.json["result"]["id"].get<std::string>();
  auto grp = post("/api/modifiers", {{"name", "Sauce"}, {"required", false}, {"multiSelect", false}, {"maxPerOption", nullptr}}, o.token);
  o.groupId = grp.json["result"]["id"].get<std::string>();
  return o;
}

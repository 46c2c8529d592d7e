#include "app.hpp"

#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "domains/domains.hpp"
#include "domains/uploads.hpp"
#include "server/auth_middleware.hpp"
#include "server/context.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"
#include "server/test_control.hpp"
#include "store/schema.hpp"
#include "store/seed.hpp"

namespace fs = std::filesystem;

static const char* kJsonType = "application/json; charset=utf-8";
// Every path, control characters included (they are refused later with a JSON answer).
static const char* kAnyPath = R"([\s\S]*)";

App::App(Settings s) : settings_(std::move(s)) {
  cryptoInit();
  setNumberLimits({static_cast<double>(settings_.maxAmount), static_cast<double>(settings_.maxQuantity)});
  router_.add(allRoutes());
}

App::~App() { stop(); }

std::string App::publicUrl() const {
  if (!settings_.publicUrl.empty()) {
    std::string u = settings_.publicUrl;
    while (!u.empty() && u.back() == '/') u.pop_back();
    return u;
  }
  return "http://" + settings_.host + ":" + std::to_string(port_);
}

void App::loadSecret() {
  std::string file = settings_.secretFile;
  if (file.empty()) {
    if (settings_.db == ":memory:") {
      secret_ = randomBytes(32);
      return;
    }
    file = (fs::path(settings_.db).parent_path() / "backend.secret").string();
  }
  if (fs::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 32) throw std::runtime_error("secret file is too short: " + file);
    secret_ = data.substr(0, 32);
    return;
  }
  auto parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  secret_ = randomBytes(32);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(secret_.data(), static_cast<std::streamsize>(secret_.size()));
    if (!out) throw std::runtime_error("cannot write secret file: " + file);
  }
  ::chmod(file.c_str(), 0600);
}

void App::start() {
  if (server_) return;
  if (settings_.db != ":memory:") {
    auto parent = fs::path(settings_.db).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
  }
  loadSecret();
  if (!settings_.mediaDir.empty()) {
    mediaDir_ = settings_.mediaDir;
  } else if (settings_.db == ":memory:") {
    std::string tmpl = (fs::temp_directory_path() / "till-media-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a media directory");
    mediaDir_ = tmpl;
    ownsMediaDir_ = true;
  } else {
    mediaDir_ = (fs::path(settings_.db).parent_path() / "media").string();
  }
  fs::create_directories(mediaDir_);

  db_ = std::make_unique<Db>(settings_.db);
  bool fresh = db_->scalar("PRAGMA user_version") == 0;
  migrate(*db_);
  if (fresh) {
    std::lock_guard lk(db_->mutex());
    reseed(settings_.seed);
  }

  server_ = std::make_unique<httplib::Server>();
  auto& srv = *server_;
  srv.set_payload_max_length(static_cast<size_t>(settings_.maxUpload + (1 << 20)));
  srv.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
    if (req.method == "OPTIONS") {
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Accept, Idempotency-Key");
      res.set_header("Access-Control-Max-Age", "600");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  srv.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.has_header("Access-Control-Allow-Origin")) res.set_header("Access-Control-Allow-Origin", "*");
    if (res.body.empty()) {
      const char* text = res.status == 413   ? msg::kTooLarge
                         : res.status == 404 ? msg::kUnknownRoute
                         : res.status == 405 ? msg::kMethodNotAllowed
                         : res.status >= 500 ? msg::kInternal
                                             : msg::kInvalidJson;
      res.set_content(errorBody(text), kJsonType);
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  srv.Get(kAnyPath, [this](const httplib::Request& q, httplib::Response& r) { handle(Method::Get, q, r); });
  srv.Post(kAnyPath, [this](const httplib::Request& q, httplib::Response& r) { handle(Method::Post, q, r); });
  srv.Put(kAnyPath, [this](const httplib::Request& q, httplib::Response& r) { handle(Method::Put, q, r); });
  srv.Patch(kAnyPath, [this](const httplib::Request& q, httplib::Response& r) { handle(Method::Patch, q, r); });
  srv.Delete(kAnyPath, [this](const httplib::Request& q, httplib::Response& r) { handle(Method::Delete, q, r); });

  if (settings_.port == 0) {
    port_ = srv.bind_to_any_port(settings_.host);
    if (port_ <= 0) throw std::runtime_error("cannot bind " + settings_.host);
  } else {
    if (!srv.bind_to_port(settings_.host, settings_.port))
      throw std::runtime_error("cannot bind " + settings_.host + ":" + std::to_string(settings_.port));
    port_ = settings_.port;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void App::stop() {
  if (server_) {
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }
  db_.reset();
  if (ownsMediaDir_ && !mediaDir_.empty()) {
    std::error_code ec;
    fs::remove_all(mediaDir_, ec);
    ownsMediaDir_ = false;
  }
}

std::string App::fingerprint() {
  std::lock_guard lk(db_->mutex());
  std::string fp = db_->fingerprint();
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(mediaDir_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), mediaDir_).string());
  std::sort(files.begin(), files.end());
  for (auto& f : files) fp += "|" + f;
  return fp;
}

void App::reseed(const std::string& which) {
  emptyAllTables(*db_);
  Tx tx(*db_, true);
  Instant now = clock_.now();
  seedData(*db_, settings_, secret_, which, now);
  tx.commit();
}

void App::logLine(const std::string& method, const std::string& path, int status, int64_t micros) {
  if (settings_.log == LogLevel::Error && status < 500) return;
  std::lock_guard lk(logMu_);
  std::cerr << method << ' ' << path << ' ' << status << ' ' << (micros / 1000.0) << "ms\n";
}

static std::string pathOf(const httplib::Request& req) {
  const std::string& t = req.target.empty() ? req.path : req.target;
  auto q = t.find('?');
  return q == std::string::npos ? t : t.substr(0, q);
}

void App::handle(Method m, const httplib::Request& req, httplib::Response& res) {
  auto t0 = std::chrono::steady_clock::now();
  std::string path = pathOf(req);
  if (path == "/api" || path.rfind("/api/", 0) == 0) {
    handleApi(m, req, res);
  } else if (path.rfind("/__test/", 0) == 0) {
    if (settings_.testControl) {
      handleTest(m, req, res);
    } else {
      res.status = 404;
      res.set_content(errorBody(msg::kUnknownRoute), kJsonType);
    }
  } else if (path == "/downloads/manifest.json" && m == Method::Get) {
    handleManifest(req, res);
  } else if (path.rfind("/media/", 0) == 0) {
    handleMedia(m, req, res);
  } else {
    res.status = 404;
    res.set_content(errorBody(msg::kUnknownRoute), kJsonType);
  }
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  logLine(methodName(m), path, res.status, us);
}

static Json parseBody(const std::string& body) {
  if (body.empty()) return Json::object();
  Json j;
  try {
    j = Json::parse(body);
  } catch (const std::exception&) {
    bad(msg::kInvalidJson);
  }
  if (!j.is_object()) bad(msg::kBodyNotObject);
  return j;
}

void App::answerJson(httplib::Response& res, const std::function<std::string()>& work) {
  int status = 200;
  std::string out;
  try {
    out = work();
  } catch (const ApiError& e) {
    status = e.status;
    out = errorBody(e.message);
  } catch (const std::exception& e) {
    std::lock_guard lk(logMu_);
    std::cerr << "internal error: " << e.what() << "\n";
    status = 500;
    out = errorBody(msg::kInternal);
  }
  res.status = status;
  res.set_content(out, kJsonType);
}

// The refusal a test fault stands for: its status (500 when none) and its text (the internal one when none).
[[noreturn]] static void raiseFault(const FaultRule& f) {
  throw ApiError(f.status > 0 ? f.status : 500, f.error.empty() ? msg::kInternal : f.error);
}

void App::handleApi(Method m, const httplib::Request& req, httplib::Response& res) {
  answerJson(res, [&] {
    if (static_cast<int64_t>(req.body.size()) > settings_.maxBody) tooLarge();
    std::string path = pathOf(req).substr(4);
    auto segs = splitPath(path);
    Router::Match match;
    int rc = router_.match(m, segs, match);
    if (rc == 404) throw ApiError(404, msg::kUnknownRoute);
    if (rc == 405) throw ApiError(405, msg::kMethodNotAllowed);
    const RouteSpec& route = *match.spec;
    const std::string mname = methodName(m);

    std::optional<FaultRule> after;
    if (settings_.testControl) {
      if (auto f = faults_.take(mname, route.pattern, "before")) {
        if (f->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->delayMs));
        if (f->status > 0) raiseFault(*f);
      }
    }

    Json payload;
    {
      std::lock_guard lk(db_->mutex());
      Tx tx(*db_, m != Method::Get);
      Ctx c{*this, req, route, match.params, Json::object(), Principal{}, 0, "", {}};
      c.now = clock_.now();
      c.clientAddr = req.remote_addr;
      c.principal = authenticate(*db_, req.get_header_value("Authorization"), route.access, c.now);
      if (m == Method::Post || m == Method::Put || m == Method::Patch) c.json = parseBody(req.body);
      payload = route.handler(c);
      if (settings_.testControl) {
        if (auto f = faults_.take(mname, route.pattern, "beforeCommit")) raiseFault(*f);
        after = faults_.take(mname, route.pattern, "afterCommit");
      }
      tx.commit();
      for (auto& fn : c.afterCommit) fn();
    }
    if (after) raiseFault(*after);
    return dumpJson(wrap(route.env, std::move(payload)));
  });
}

void App::handleManifest(const httplib::Request&, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  std::optional<Json> manifest;
  {
    std::lock_guard lk(manifestMu);
    manifest = manifestOverride;
  }
  if (!manifest && !settings_.manifestFile.empty()) {
    std::ifstream in(settings_.manifestFile);
    if (in) {
      try {
        manifest = Json::parse(in);
      } catch (const std::exception&) {
        res.status = 500;
        res.set_content(errorBody(msg::kInternal), kJsonType);
        return;
      }
    }
  }
  if (!manifest && !settings_.manifestVersion.empty()) {
    const std::string& v = settings_.manifestVersion;
    manifest = Json{{"exe", Json{{"version", v}, {"filename", "till-setup-" + v + ".exe"}}}};
  }
  if (!manifest) {
    res.status = 404;
    res.set_content(errorBody(msg::kUnknownRoute), kJsonType);
    return;
  }
  res.status = 200;
  res.set_content(dumpJson(*manifest), kJsonType);
}

void App::handleMedia(Method m, const httplib::Request& req, httplib::Response& res) {
  try {
    mediaRequest(*this, m, req, res);
  } catch (const std::exception& e) {
    std::lock_guard lk(logMu_);
    std::cerr << "internal error: " << e.what() << "\n";
    res.status = 500;
    res.set_content(errorBody(msg::kInternal), kJsonType);
  }
}

void App::handleTest(Method m, const httplib::Request& req, httplib::Response& res) {
  answerJson(res, [&] {
    Json body = (m == Method::Get || m == Method::Delete) && req.body.empty() ? Json::object() : parseBody(req.body);
    return dumpJson(testControl(*this, m, pathOf(req).substr(8), body, req));
  });
}

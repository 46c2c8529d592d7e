// App: owns the settings, the clock, the database, the route table and the HTTP server.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "server/clock.hpp"
#include "server/faults.hpp"
#include "server/reply.hpp"
#include "server/router.hpp"
#include "server/settings.hpp"
#include "server/throttle.hpp"
#include "store/db.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class App {
 public:
  explicit App(Settings s);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void start();  // throws std::runtime_error when the port cannot be bound
  void stop();
  int port() const { return port_; }

  const Settings& settings() const { return settings_; }
  AdjustableClock& clock() { return clock_; }
  Db& db() { return *db_; }
  Throttle& throttle() { return throttle_; }
  Faults& faults() { return faults_; }
  const Router& router() const { return router_; }
  const std::string& secret() const { return secret_; }
  const std::string& mediaDir() const { return mediaDir_; }
  std::string publicUrl() const;
  // Database digest plus the list of media files: "nothing changed" is an equal fingerprint.
  std::string fingerprint();

  // Test control state.
  std::optional<Json> manifestOverride;
  std::mutex manifestMu;

  // Empties the data and loads a seed (demo, bare or none); the caller holds the database mutex.
  void reseed(const std::string& which);

 private:
  void answerJson(httplib::Response& res, const std::function<std::string()>& work);
  void handle(Method m, const httplib::Request& req, httplib::Response& res);
  void handleApi(Method m, const httplib::Request& req, httplib::Response& res);
  void handleTest(Method m, const httplib::Request& req, httplib::Response& res);
  void handleManifest(const httplib::Request& req, httplib::Response& res);
  void handleMedia(Method m, const httplib::Request& req, httplib::Response& res);
  void logLine(const std::string& method, const std::string& path, int status, int64_t micros);
  void loadSecret();

  Settings settings_;
  AdjustableClock clock_;
  std::unique_ptr<Db> db_;
  Router router_;
  Throttle throttle_;
  Faults faults_;
  std::string secret_;
  std::string mediaDir_;
  bool ownsMediaDir_ = false;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex logMu_;
};

// App: wiring only. It owns the shared services, the database and the HTTP server, and mounts the route tables.
#pragma once
#include <memory>
#include <string>

#include "server/http_server.hpp"
#include "server/services.hpp"
#include "store/data_lock.hpp"
#include "store/db.hpp"

class App {
 public:
  explicit App(Settings s);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  void start();  // throws std::runtime_error when the port cannot be bound
  void stop();
  int port() const { return svc_.port; }

  const Settings& settings() const { return svc_.settings; }
  AdjustableClock& clock() { return svc_.clock; }
  // The /api route table.
  const Router& router() const { return *server_->router("/api"); }
  // Database digest plus the list of media files: "nothing changed" is an equal fingerprint.
  std::string fingerprint();

 private:
  void prepareFolders();
  void loadSecret();

  Services svc_;
  std::unique_ptr<DataLock> lock_;
  std::unique_ptr<DbPool> pool_;
  std::unique_ptr<HttpServer> server_;
  bool ownsMediaDir_ = false;
};

// The one pipeline for every route table it mounts, over the sockets of http_io.hpp: route match, test faults, lock
// and transaction, authentication, body, handler, envelope or {"error": …}.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/http_io.hpp"
#include "server/router.hpp"
#include "server/services.hpp"
#include "store/db.hpp"

struct Ctx;

struct MountOptions {
  int64_t maxBody = 0;   // 0: only the server-wide payload limit
  bool jsonBody = true;  // POST/PUT/PATCH bodies are JSON objects
  bool faults = false;   // test fault rules apply (the /api table)
};

class HttpServer {
 public:
  HttpServer(Services& services, DbPool& pool);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves `routes` under `prefix` ("/api" → /api/...). Throws std::logic_error on a duplicate route shape.
  void mount(const std::string& prefix, const std::vector<RouteSpec>& routes, MountOptions options);
  const Router* router(const std::string& prefix) const;

  void start();  // throws std::runtime_error when the port cannot be bound
  void stop();
  int port() const { return port_; }

 private:
  struct Mount {
    std::string prefix;
    Router router;
    MountOptions options;
  };
  const Mount* mountOf(const std::string& path) const;
  void handle(Request& req, Answer& res);
  void serve(const Mount& mount, Method m, const std::string& path, Request& req, Answer& res);
  void log(const std::string& line);
  struct Streamed;
  bool writePiece(Streamed& s, std::string& out);

  Services& svc_;
  DbPool& pool_;
  std::vector<std::unique_ptr<Mount>> mounts_;
  uint64_t bodyLimit(const std::string& path) const;

  std::unique_ptr<HttpIo> io_;
  int port_ = 0;
  std::mutex logMu_;
};

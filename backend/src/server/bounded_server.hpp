// cpp-httplib's server on the connections of connections.hpp: each request reaches cpp-httplib through a
// ConnectionStream once its framing is read from its head, and its body is bounded as it is read, whatever its
// framing (a length, chunks, or neither).
#pragma once
#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

#include "server/connections.hpp"

class BoundedServer : public httplib::Server {
 public:
  // The most body bytes the route of a path takes.
  using LimitFor = std::function<uint64_t(const std::string& path)>;
  BoundedServer(size_t workers, ConnectionBounds bounds, LimitFor limitFor);
  ~BoundedServer() override;
  // Starts the reader of the connections; before listening.
  void startConnections() { connections_.start(); }
  // Closes the connections once the server no longer accepts new ones (after stop() and the listening thread's end).
  void closeConnections() { connections_.stop(); }

 private:
  bool process_and_close_socket(socket_t sock) override;
  void serve(std::shared_ptr<Connection> c);
  void serveRequests(Connection& c, std::shared_ptr<Connection>& own);

  LimitFor limitFor_;
  Connections connections_;
};

// The server's sockets, on Boost.Beast over Boost.Asio: a few threads carry every connection (reads, writes and
// timers, never a handler), and a fixed pool of workers runs the handlers, whose database work blocks. A connection
// between requests, or whose head is still arriving, holds no worker: only a request read whole reaches one.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/request.hpp"

// How long a connection may take at each stage, and how large a head may be.
struct WireBounds {
  std::chrono::milliseconds idle{5000};     // silence before a request's first byte
  std::chrono::milliseconds head{5000};     // from a head's first byte to its end
  std::chrono::milliseconds body{10000};    // from the head's end to the body's end
  std::chrono::milliseconds silence{5000};  // any silence while a body is read or an answer written
  std::chrono::milliseconds linger{2000};   // reading what a client still sends once its connection is to close
  size_t headMax = 64 * 1024;
};

// What a handler answers: a whole body, pieces made on a worker as the client reads them, or a file read from disk as
// the client reads it.
struct Answer {
  int status = 200;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Appends the next piece to `out` and answers false once it has written the last; called on a worker. An exception
  // cuts the answer (its status is gone already): the connection closes.
  std::function<bool(std::string& out)> next;
  std::string file;  // a path: the file's bytes are the body
};

class HttpIo {
 public:
  // Runs on a worker with a request read whole (its body within the limit of its path).
  using Handle = std::function<void(Request&, Answer&)>;
  // The most body bytes the route of a path takes.
  using LimitFor = std::function<uint64_t(const std::string& path)>;

  HttpIo(Handle handle, LimitFor limitFor, size_t workers, WireBounds bounds = {});
  ~HttpIo();
  HttpIo(const HttpIo&) = delete;
  HttpIo& operator=(const HttpIo&) = delete;

  // Binds and listens (port 0: a free one); answers the port. Throws std::runtime_error when it cannot.
  int listen(const std::string& host, int port);
  void start(size_t ioThreads);
  // Closes the listening socket and every connection, once the handlers in flight are done.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

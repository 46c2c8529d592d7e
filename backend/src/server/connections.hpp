// The server's connections. Between requests (idle, or while a request head arrives) a connection waits in one
// reader thread that holds no worker; only a complete head is handed to a worker, which reads the body within its
// own bound, answers, and hands the connection back. So a connection that sends nothing, or sends its head a byte at
// a time, never keeps a worker from a caller, whatever their number.
#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/worker_pool.hpp"

using SteadyTime = std::chrono::steady_clock::time_point;

// How long a connection may take at each stage.
struct ConnectionBounds {
  std::chrono::milliseconds idle{5000};     // silence before a request's first byte
  std::chrono::milliseconds head{5000};     // from a head's first byte to its end
  std::chrono::milliseconds body{10000};    // from the head's end to the body's end
  std::chrono::milliseconds silence{5000};  // any silence while a body is read or an answer written
  std::chrono::milliseconds linger{2000};   // reading what a refused client still sends, before closing
  // After an answer, the worker waits this long for the same client's next head before it hands the connection back:
  // a busy connection's next request then wakes one thread, as it comes, not the reader and then a worker.
  std::chrono::milliseconds stay{50};
  size_t headMax = 64 * 1024;               // a head's bytes
};

// A socket and what was read from it that no request has taken yet (the next pipelined request, a part of it).
struct Connection {
  explicit Connection(int fd) : fd(fd) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd;
  std::string pending;
  size_t served = 0;  // requests answered on it
  // While it waits in the reader.
  enum class Phase { Idle, Head, Linger } phase = Phase::Idle;
  SteadyTime deadline{};
};

// A request's bytes as cpp-httplib reads them: its head (and, for a chunked body, the body already decoded) from
// memory, then exactly the body's announced length from the socket, then the end. It never reads into the next
// request, and every wait is bounded by the silence and the body's deadline.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Connection& c, const ConnectionBounds& bounds, const std::atomic<bool>& stopping)
      : c_(c), bounds_(bounds), stopping_(stopping) {}
  // A new request: the pieces of `front` (its head, then any body read already) are read first, then `fromSocket`
  // bytes; the body must have arrived by `deadline`.
  void request(std::vector<std::string> front, uint64_t fromSocket, SteadyTime deadline);
  // Appends what the socket has to `c.pending` (waiting within the bounds); false on the end, an error or a time-out.
  bool fill();
  // After an answer: the next head came whole within the stay bound (Head), the connection is to wait in the reader
  // (Wait, with what came of the head kept), or the client is gone (Gone).
  enum class Next { Head, Wait, Gone };
  Next awaitHead();
  // Writes all of `bytes`, waiting at most the silence bound for room each time.
  bool writeAll(std::string_view bytes);
  // The request was read to its end: nothing of it is left in the socket.
  bool wholeRequestRead() const { return part_ == front_.size() && socketLeft_ == 0; }
  bool broken() const { return broken_; }
  void setDeadline(SteadyTime deadline) { deadline_ = deadline; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return c_.fd; }

 private:
  bool waitFor(short events, SteadyTime until) const;
  void skipReadParts();
  Connection& c_;
  const ConnectionBounds& bounds_;
  const std::atomic<bool>& stopping_;
  std::vector<std::string> front_;
  size_t part_ = 0;  // the piece being read
  size_t frontAt_ = 0;
  uint64_t socketLeft_ = 0;
  SteadyTime deadline_{};
  bool broken_ = false;
};

class Connections {
 public:
  // `serve` runs on a worker with a connection whose `pending` starts with a complete head. `headTooLarge` is the
  // answer to a head longer than the bound.
  using Serve = std::function<void(std::shared_ptr<Connection>)>;
  Connections(size_t workers, ConnectionBounds bounds, Serve serve, std::string headTooLarge);
  ~Connections();
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  void start();
  // A new socket, waiting for its first request.
  void add(int fd);
  // After an answer: waits for the next request (or the rest of its head, if part of it is in `pending`).
  void wait(std::shared_ptr<Connection> c);
  // After a refusal, with the answer written: the client's writing side is read and dropped for a moment, so that it
  // reads the answer instead of a reset, then the connection closes.
  void linger(std::shared_ptr<Connection> c);
  // Closes every waiting connection and lets the workers finish.
  void stop();

  const ConnectionBounds& bounds() const { return bounds_; }
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  void park(std::shared_ptr<Connection> c);
  void run();
  void onReadable(int fd, SteadyTime now);
  void drop(int fd);
  void sweep(SteadyTime now);

  ConnectionBounds bounds_;
  Serve serve_;
  std::string headTooLarge_;
  WorkerPool pool_;
  int epoll_ = -1;
  int wake_ = -1;
  std::mutex mu_;
  std::unordered_map<int, std::shared_ptr<Connection>> waiting_;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

// The load benchmark's shared parts: latency samples, the back-end as a child process, clients and the tills' mix.
#pragma once
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace loadbench {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string backend = "build/backend/till-backend";
  int orders = 25000;
  int tills = 20;
  int pacedSeconds = 30;
  int limitSeconds = 15;
  int slowSeconds = 10;
  int slowClients = 64;
  int signIns = 20;
  int heldSeconds = 20;
  int heldConnections = 1100;
};

double msSince(Clock::time_point t0);

// Latencies of one kind of request, in milliseconds.
class Samples {
 public:
  void add(double ms, bool ok) {
    std::lock_guard lk(mu_);
    ms_.push_back(ms);
    if (!ok) ++errors_;
  }
  std::string line(const std::string& name) {
    std::lock_guard lk(mu_);
    std::vector<double> v = ms_;
    std::sort(v.begin(), v.end());
    auto pct = [&](double p) {
      if (v.empty()) return 0.0;
      size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
      return v[std::min(i, v.size() - 1)];
    };
    char out[256];
    std::snprintf(out, sizeof out, "%-22s n=%-6zu errors=%-4d p50=%8.1f ms  p99=%8.1f ms  max=%8.1f ms", name.c_str(),
                  v.size(), errors_, pct(0.5), pct(0.99), v.empty() ? 0.0 : v.back());
    return out;
  }
  size_t count() {
    std::lock_guard lk(mu_);
    return ms_.size();
  }
  double p99() {
    std::lock_guard lk(mu_);
    std::vector<double> v = ms_;
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(v.size() - 1) + 0.5))];
  }
  void merge(Samples& o) {
    std::scoped_lock lk(mu_, o.mu_);
    ms_.insert(ms_.end(), o.ms_.begin(), o.ms_.end());
    errors_ += o.errors_;
  }

 private:
  std::mutex mu_;
  std::vector<double> ms_;
  int errors_ = 0;
};

// The back-end as a child process; stopped with SIGTERM by stop() or when this goes.
class Backend {
 public:
  Backend(const std::string& exe, const std::string& db) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      execl(exe.c_str(), exe.c_str(), "--port", "0", "--db", db.c_str(), "--test-control", "--log", "error", nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    auto at = line.find("127.0.0.1:");
    if (at == std::string::npos) throw std::runtime_error("the back-end did not start: " + line);
    port_ = std::stoi(line.substr(at + 10));
  }
  ~Backend() { stop(); }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Requests give up after `timeoutSeconds`, which bounds every phase in time.
std::unique_ptr<httplib::Client> client(int port, bool keepAlive, int timeoutSeconds = 30);

struct Call {
  int status = 0;
  Json json;
  double ms = 0;
};

Call call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& token,
          const Json* body = nullptr, const std::string& idemKey = "");

struct Till {
  std::string token, device, shift;
};

struct Fixture {
  int port;
  std::string store;
  std::vector<Till> tills;
  std::string db = {};  // the back-end's database file
  std::string video = {};  // the path of a 12 MiB video the back-end serves
};

struct Mix {
  Samples list, open, order;
};

// Prints the mix's figures, kind by kind and all together (gathered in `all`).
void report(Mix& m, Samples& all);

void doList(httplib::Client& c, const Fixture& f, const Till& t, Mix& m);
void doOpen(httplib::Client& c, const Fixture& f, const Till& t, Mix& m);
void doOrder(httplib::Client& c, const Fixture& f, const Till& t, Mix& m, int n);

// Phases on connections held by other clients (backend_load_held.cpp).
void slow(const Fixture& f, const Options& o);
void held(const Fixture& f, const Options& o);

}  // namespace loadbench

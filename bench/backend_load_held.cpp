// Load benchmark phases on connections that other clients hold: slow clients (idle or half-sent) beside a /health
// probe and simultaneous sign-ins, and heads sent a byte at a time beside the tills' mix.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "backend_load.hpp"

namespace loadbench {

namespace {

// Answers a connected TCP socket to the given port on the loopback address, or -1 when the
// connection cannot be made; a socket whose connect fails is closed first.
int connectTo(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// Slow clients: half connect and say nothing, half send part of a request and stop. A socket the server
// closes is opened again at once, so the server never gets rid of them.
class SlowClients {
 public:
  // Every slot is opened before the watcher thread starts. After that, only hold() changes socks_
  // until the destructor joins it, so the vector needs no lock.
  SlowClients(int port, int count) : port_(port), socks_(static_cast<size_t>(count), -1) {
    for (size_t i = 0; i < socks_.size(); ++i) open(i);
    thread_ = std::thread([this] { hold(); });
  }
  // stop_ is set before the join so hold() leaves within about one 100 ms poll; sockets are closed
  // only once the thread has gone.
  ~SlowClients() {
    stop_ = true;
    thread_.join();
    for (int s : socks_)
      if (s >= 0) close(s);
  }
  int reopened() const { return reopened_; }

 private:
  void open(size_t i) {
    socks_[i] = connectTo(port_);
    // Even slots stay silent. Odd slots send a POST head cut off inside a header name, so the
    // server is left waiting for the rest. A failed connect leaves -1, which hold() retries on its
    // next pass.
    if (socks_[i] >= 0 && i % 2 == 1) {
      const char* part = "POST /api/orders HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Le";
      (void)!write(socks_[i], part, std::strlen(part));
    }
  }
  // A slot is handled when it is -1 or reports input, hangup or error. Data read (for instance an
  // error answer) keeps the socket; end of file or a read error closes it and opens it again.
  // Example: the server closes slot 3, read answers 0, slot 3 reconnects and re-sends the partial
  // head, reopened_ goes to 1.
  void hold() {
    while (!stop_) {
      std::vector<pollfd> fds;
      for (int s : socks_) fds.push_back(pollfd{s, POLLIN, 0});
      // poll ignores the -1 entries and leaves their revents at 0; the socks_[i] < 0 test below
      // picks them up instead.
      poll(fds.data(), fds.size(), 100);
      for (size_t i = 0; i < fds.size(); ++i) {
        if (socks_[i] < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
          char buf[512];
          if (socks_[i] >= 0 && read(socks_[i], buf, sizeof buf) > 0) continue;
          if (socks_[i] >= 0) close(socks_[i]);
          open(i);
          ++reopened_;
        }
      }
    }
  }
  int port_;
  std::vector<int> socks_;
  std::atomic<bool> stop_{false};
  std::atomic<int> reopened_{0};
  std::thread thread_;
};

// Connections that each send a request head one byte every 3 s: every byte well within the silence a server allows,
// the head never done. A socket the server closes is opened again at once, so there are always `count` of them.
class Trickles {
 public:
  Trickles(int port, int count) : port_(port), conns_(static_cast<size_t>(count)) {
    for (auto& c : conns_) open(c);
    thread_ = std::thread([this] { run(); });
  }
  ~Trickles() {
    stop_ = true;
    thread_.join();
    for (auto& c : conns_)
      if (c.fd >= 0) close(c.fd);
  }
  int reopened() const { return reopened_; }
  int answered() const { return answered_; }

 private:
  struct Conn {
    int fd = -1;
    size_t sent = 0;
    Clock::time_point next;
  };
  // next is set to now so the first byte goes out on the very next pass.
  void open(Conn& c) {
    c.fd = connectTo(port_);
    c.sent = 0;
    c.next = Clock::now();
  }
  // The 45-byte head needs 44 × 3 s = 132 s after its first byte, longer than the default 20 s
  // phase, so it is never completed. Once sent reaches the head's size, nothing more is sent and
  // the connection just waits.
  void run() {
    const std::string head = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    while (!stop_) {
      std::vector<pollfd> fds;
      for (auto& c : conns_) fds.push_back(pollfd{c.fd, POLLIN, 0});
      poll(fds.data(), fds.size(), 100);
      auto now = Clock::now();
      // Checking stop_ inside the loop lets the destructor's join return without walking all of
      // the connections.
      for (size_t i = 0; i < conns_.size() && !stop_; ++i) {
        Conn& c = conns_[i];
        if (c.fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
          char buf[512];
          if (c.fd >= 0 && read(c.fd, buf, sizeof buf) > 0) {
            ++answered_;
            continue;
          }
          if (c.fd >= 0) close(c.fd);
          open(c);
          ++reopened_;
        } else if (now >= c.next && c.sent < head.size()) {
          (void)!send(c.fd, head.data() + c.sent++, 1, MSG_NOSIGNAL);
          c.next = now + std::chrono::seconds(3);
        }
      }
    }
  }
  int port_;
  std::vector<Conn> conns_;
  std::atomic<bool> stop_{false};
  std::atomic<int> reopened_{0}, answered_{0};
  std::thread thread_;
};

// A reader of a large media file on a slow link: 4 KiB every 100 ms, over and over.
class SlowReader {
 public:
  SlowReader(int port, std::string path) : port_(port), path_(std::move(path)) {
    thread_ = std::thread([this] { run(); });
  }
  ~SlowReader() {
    stop_ = true;
    thread_.join();
  }
  size_t bytes() const { return bytes_; }

 private:
  // At most 4096 bytes are read per pass, and each pass sleeps 100 ms, so the rate stays under
  // about 40 KiB/s; a 12 MiB file takes at least 300 s. bytes_ also counts the response's header
  // bytes.
  void run() {
    const std::string get = "GET " + path_ + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    int fd = -1;
    while (!stop_) {
      if (fd < 0) {
        fd = connectTo(port_);
        if (fd >= 0) (void)!send(fd, get.data(), get.size(), MSG_NOSIGNAL);
      }
      char buf[4096];
      pollfd p{fd, POLLIN, 0};
      // A failed connect leaves fd at -1, so polling is skipped and the connection is tried again
      // after the sleep.
      if (fd >= 0 && poll(&p, 1, 100) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) bytes_ += static_cast<size_t>(n);
        else {
          close(fd);
          fd = -1;  // the file sent whole, or the server closed: asked again
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (fd >= 0) close(fd);
  }
  int port_;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> bytes_{0};
  std::thread thread_;
};

}  // namespace

void held(const Fixture& f, const Options& o) {
  // The trickling connections and the slow reader run for the whole function. They are destroyed
  // in reverse order when it returns, after the figures are printed.
  Trickles trickles(f.port, o.heldConnections);
  SlowReader reader(f.port, f.video);
  // The pause gives the held connections time to be established before the tills start.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Mix m;
  auto end = Clock::now() + std::chrono::seconds(o.heldSeconds);
  std::vector<std::thread> ts;
  for (size_t i = 0; i < f.tills.size(); ++i)
    ts.emplace_back([&, i] {
      // Each till thread has its own keep-alive client. The Samples in m lock themselves, so all
      // the threads can add to the same Mix.
      auto c = client(f.port, true, 10);
      // The tills cycle list, open, order. doOrder gets k = 2, 5, 8… so each order call from a
      // till gets a different number.
      for (int k = 0; Clock::now() < end; ++k) {
        if (k % 3 == 0) doList(*c, f, f.tills[i], m);
        else if (k % 3 == 1) doOpen(*c, f, f.tills[i], m);
        else doOrder(*c, f, f.tills[i], m, k);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  for (auto& t : ts) t.join();
  Samples all;
  report(m, all);
  std::printf("   => %zu tills' p99 %.1f ms beside %d connections sending a head a byte every 3 s (%d closed by the "
              "server and opened again, %d answered) and a slow reader of a 12 MiB video (%zu KiB read)\n",
              f.tills.size(), all.p99(), o.heldConnections, trickles.reopened(), trickles.answered(),
              reader.bytes() / 1024);
}

void slow(const Fixture& f, const Options& o) {
  // Timeline with the default 10 s: 0.5 s for the holders to settle, 0.5 s of probing alone, the
  // sign-ins, then max(1, 10 − 1) = 9 s more of probing.
  SlowClients holders(f.port, o.slowClients);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Samples health, signIn;
  std::atomic<bool> done{false};
  std::thread probe([&] {
    while (!done) {
      // A new client without keep-alive on every probe makes each /health request need a fresh
      // connection beside the held ones.
      auto c = client(f.port, false, 10);
      auto r = call(*c, "GET", "/api/health", "");
      health.add(r.ms, r.status == 200);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<std::thread> ts;
  for (int i = 0; i < o.signIns; ++i)
    ts.emplace_back([&] {
      auto c = client(f.port, false, 10);
      Json body = {{"email", "caisse@creperie-du-port.test"}, {"password", "Caisse#2026"}};
      auto r = call(*c, "POST", "/api/auth/login", "", &body);
      signIn.add(r.ms, r.status == 200);
    });
  for (auto& t : ts) t.join();
  std::this_thread::sleep_for(std::chrono::seconds(std::max(1, o.slowSeconds - 1)));
  // done is atomic. The probe finishes its current request, bounded by the 10 s client timeout,
  // before the join returns.
  done = true;
  probe.join();
  std::cout << "   " << health.line("/health") << "\n   " << signIn.line("sign-in") << "\n";
  std::printf("   => /health p99 %.1f ms with %d slow clients (%d connections reopened after the server closed them) "
              "and %d simultaneous sign-ins (target: under 50 ms)\n",
              health.p99(), o.slowClients, holders.reopened(), o.signIns);
}

}  // namespace loadbench

/*
 * Keeps sockets that sit between requests or wait for a complete head on one epoll reader thread,
 * and hands each connection to the worker pool once its pending bytes hold a whole head. The
 * worker reads through ConnectionStream, which gives out buffered head and body pieces first, then
 * socket bytes up to the declared length, with each wait bounded by the silence and body
 * deadlines. Workers give connections back through wait or linger, or let them close by releasing
 * them. sweep closes parked connections past their deadline, and stop ends the reader.
 */
#include "server/connections.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "server/framing.hpp"

using std::chrono::steady_clock;

namespace {

// The size of each stack recv buffer; twice this is the capacity above which a returned
// connection's buffer is shrunk.
constexpr size_t kReadPiece = 64 * 1024;
// A wait is cut in slices this long, so that a stop is seen soon.
constexpr auto kSlice = std::chrono::milliseconds(200);
// Serves as both the epoll_wait timeout and the sweep period, so a parked connection can outlive
// its deadline by about this much.
constexpr auto kSweepEvery = std::chrono::milliseconds(100);

// On a failed lookup, ip and port are left as they were; an address family other than IPv4 or IPv6
// gives an empty ip.
void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  if (rc != 0) return;
  char text[INET6_ADDRSTRLEN] = {0};
  if (a.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&a);
    ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto* in = reinterpret_cast<sockaddr_in6*>(&a);
    ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
    port = ntohs(in->sin6_port);
  }
  ip = text;
}

}  // namespace

// The socket closes with the last shared_ptr, so removing a connection from waiting_ without
// keeping a copy closes it.
Connection::~Connection() {
  if (fd >= 0) ::close(fd);
}

// ---- ConnectionStream

void ConnectionStream::request(std::vector<std::string> front, uint64_t fromSocket, SteadyTime deadline) {
  // socketLeft_ is how many body bytes may still come from pending or the socket after the front
  // parts; it is 0 for chunked bodies, which arrive already decoded in front.
  front_ = std::move(front);
  part_ = 0;
  frontAt_ = 0;
  socketLeft_ = fromSocket;
  deadline_ = deadline;
}

// Polls in slices of at most kSlice so that stopping_ is checked between them. It returns false at
// until, on stop, or on a poll error other than EINTR, and true on any event, errors included,
// which the next recv then reports.
bool ConnectionStream::waitFor(short events, SteadyTime until) const {
  for (;;) {
    auto now = steady_clock::now();
    if (now >= until || stopping_) return false;
    auto slice = std::min<steady_clock::duration>(until - now, kSlice);
    pollfd p{c_.fd, events, 0};
    // Rounded up so that the last fraction of a millisecond still waits instead of polling with a
    // zero timeout.
    int rc = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

// Appends one recv's worth of bytes to pending; end of stream, a socket error, silence or the
// deadline mark the stream broken.
bool ConnectionStream::fill() {
  char buf[kReadPiece];
  for (;;) {
    if (!waitFor(POLLIN, std::min(steady_clock::now() + bounds_.silence, deadline_))) break;
    ssize_t n = ::recv(c_.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c_.pending.append(buf, static_cast<size_t>(n));
      return true;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
  }
  broken_ = true;
  return false;
}

// Frees each fully read part as soon as it is passed, so a large chunked body is released piece by
// piece while it is read.
void ConnectionStream::skipReadParts() {
  while (part_ < front_.size() && frontAt_ == front_[part_].size()) {
    front_[part_].clear();
    front_[part_].shrink_to_fit();
    ++part_;
    frontAt_ = 0;
  }
}

ConnectionStream::Next ConnectionStream::awaitHead() {
  // Wait covers a timeout, a retryable error and a head that is still incomplete; the caller then
  // parks the connection back with the reader.
  if (!waitFor(POLLIN, steady_clock::now() + bounds_.stay)) return Next::Wait;
  char buf[kReadPiece];
  ssize_t n = ::recv(c_.fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Next::Wait;
  if (n <= 0) return Next::Gone;
  // The search starts three bytes before the new data, so a head end split across two reads is
  // still found.
  size_t from = c_.pending.size() > 3 ? c_.pending.size() - 3 : 0;
  c_.pending.append(buf, static_cast<size_t>(n));
  return headLength(c_.pending, from) ? Next::Head : Next::Wait;
}

bool ConnectionStream::is_readable() const {
  // Front parts are readable at once; after them, reading is possible only when body bytes remain
  // and are buffered or arrive in time.
  if (part_ < front_.size()) return true;
  if (socketLeft_ == 0) return false;
  return !c_.pending.empty() || waitFor(POLLIN, std::min(steady_clock::now() + bounds_.silence, deadline_));
}

bool ConnectionStream::is_writable() const { return waitFor(POLLOUT, steady_clock::now() + bounds_.silence); }

// Serves the front parts, then bytes already in pending, then the socket, never more than
// socketLeft_, so bytes of the next request stay for the next head. It returns 0 at the end of the
// body, and -1 with broken_ set on silence, deadline, end of stream or error.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
  skipReadParts();
  if (part_ < front_.size()) {
    const std::string& from = front_[part_];
    size_t n = std::min(size, from.size() - frontAt_);
    std::memcpy(ptr, from.data() + frontAt_, n);
    frontAt_ += n;
    skipReadParts();
    return static_cast<ssize_t>(n);
  }
  if (socketLeft_ == 0 || size == 0) return 0;
  size_t want = static_cast<size_t>(std::min<uint64_t>(size, socketLeft_));
  if (!c_.pending.empty()) {
    size_t n = std::min(want, c_.pending.size());
    std::memcpy(ptr, c_.pending.data(), n);
    c_.pending.erase(0, n);
    socketLeft_ -= n;
    return static_cast<ssize_t>(n);
  }
  for (;;) {
    if (!waitFor(POLLIN, std::min(steady_clock::now() + bounds_.silence, deadline_))) break;
    ssize_t n = ::recv(c_.fd, ptr, want, 0);
    if (n > 0) {
      socketLeft_ -= static_cast<uint64_t>(n);
      return n;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
  }
  broken_ = true;
  return -1;
}

bool ConnectionStream::writeAll(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE.
    ssize_t n = ::send(c_.fd, p, left, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
               waitFor(POLLOUT, steady_clock::now() + bounds_.silence)) {
      continue;
    } else {
      broken_ = true;
      return false;
    }
  }
  return true;
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  return writeAll(std::string_view(ptr, size)) ? static_cast<ssize_t>(size) : -1;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const { addressOf(c_.fd, true, ip, port); }

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const { addressOf(c_.fd, false, ip, port); }

// ---- Connections

Connections::Connections(size_t workers, ConnectionBounds bounds, Serve serve, std::string headTooLarge)
    : bounds_(bounds), serve_(std::move(serve)), headTooLarge_(std::move(headTooLarge)), pool_(workers) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) throw std::runtime_error(std::string("cannot wait for connections: ") + std::strerror(errno));
  epoll_event ev{};
  // The eventfd is registered in the epoll set so that stop can wake the reader at once.
  ev.events = EPOLLIN;
  ev.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
}

Connections::~Connections() {
  stop();
  ::close(epoll_);
  ::close(wake_);
}

void Connections::start() {
  if (!reader_.joinable()) reader_ = std::thread([this] { run(); });
}

// Called on the listening thread. The socket is made non-blocking because every recv and send here
// relies on EAGAIN, and it starts Idle with the idle deadline.
void Connections::add(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto c = std::make_shared<Connection>(fd);
  c->phase = Connection::Phase::Idle;
  c->deadline = steady_clock::now() + bounds_.idle;
  park(std::move(c));
}

void Connections::wait(std::shared_ptr<Connection> c) {
  // Leftover bytes are the start of the next head, so the head deadline applies; otherwise the
  // idle one does.
  bool started = !c->pending.empty();
  c->phase = started ? Connection::Phase::Head : Connection::Phase::Idle;
  c->deadline = steady_clock::now() + (started ? bounds_.head : bounds_.idle);
  if (c->pending.capacity() > 2 * kReadPiece) c->pending.shrink_to_fit();
  park(std::move(c));
}

// After a refusal, the write side is closed and the buffer freed; onReadable then discards
// whatever the peer still sends until it closes or the linger deadline passes.
void Connections::linger(std::shared_ptr<Connection> c) {
  ::shutdown(c->fd, SHUT_WR);
  c->phase = Connection::Phase::Linger;
  c->deadline = steady_clock::now() + bounds_.linger;
  c->pending.clear();
  c->pending.shrink_to_fit();
  park(std::move(c));
}

void Connections::park(std::shared_ptr<Connection> c) {
  std::lock_guard lk(mu_);
  // A connection parked during stop is not kept, so its socket closes when park returns.
  if (stopping_) return;  // the connection closes as it goes
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = c->fd;
  int fd = c->fd;
  // Registration and insertion both happen under mu_, which onReadable also takes to look up the
  // fd, so any event finds the connection. If epoll_ctl fails, the connection is not stored and
  // closes.
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0) waiting_[fd] = std::move(c);
}

// The fd closes only when the caller's last copy is released.
void Connections::drop(int fd) {
  std::lock_guard lk(mu_);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  waiting_.erase(fd);
}

void Connections::run() {
  std::vector<epoll_event> events(256);
  auto lastSweep = steady_clock::now();
  while (!stopping_) {
    // The timeout lets stopping_ and deadlines be seen even with no traffic; wake_ is never read,
    // so once written it keeps epoll_wait returning until the loop ends.
    int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()),
                         static_cast<int>(kSweepEvery.count()));
    auto now = steady_clock::now();
    for (int i = 0; i < n; ++i)
      if (events[i].data.fd != wake_) onReadable(events[i].data.fd, now);
    if (now - lastSweep >= kSweepEvery) {
      sweep(now);
      lastSweep = now;
    }
  }
}

void Connections::onReadable(int fd, SteadyTime now) {
  std::shared_ptr<Connection> c;
  {
    std::lock_guard lk(mu_);
    auto it = waiting_.find(fd);
    if (it == waiting_.end()) return;
    // A copy is taken under the lock, and reading happens outside it.
    c = it->second;
  }
  char buf[kReadPiece];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // On end of stream or an error the connection leaves the set, and the socket closes when c
    // goes out of scope.
    if (n <= 0) return drop(fd);
    if (c->phase == Connection::Phase::Linger) continue;  // dropped unread
    if (c->phase == Connection::Phase::Idle) {
      c->phase = Connection::Phase::Head;
      c->deadline = now + bounds_.head;
    }
    // A head sent a byte at a time is searched once, not once per byte from its start.
    size_t from = c->pending.size() > 3 ? c->pending.size() - 3 : 0;
    c->pending.append(buf, static_cast<size_t>(n));
    if (headLength(c->pending, from)) {
      // The connection is taken out of epoll before the worker runs, so the reader never reads its
      // body at the same time.
      drop(fd);
      pool_.enqueue([this, c] { serve_(c); });
      return;
    }
    // A head past headMax gets the headTooLarge answer, sent once without blocking, then lingers;
    // later reads in this loop are discarded.
    if (c->pending.size() > bounds_.headMax) {
      (void)::send(fd, headTooLarge_.data(), headTooLarge_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      ::shutdown(fd, SHUT_WR);
      c->phase = Connection::Phase::Linger;
      c->deadline = now + bounds_.linger;
      c->pending.clear();
      c->pending.shrink_to_fit();
    }
  }
}

void Connections::sweep(SteadyTime now) {
  // This works because it is declared before lk and objects are destroyed in reverse order.
  std::vector<std::shared_ptr<Connection>> expired;  // closed once the lock is let go
  std::lock_guard lk(mu_);
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (now >= it->second->deadline) {
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
      expired.push_back(std::move(it->second));
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

void Connections::stop() {
  std::unordered_map<int, std::shared_ptr<Connection>> left;
  {
    std::lock_guard lk(mu_);
    // Repeated calls return here once stopping_ is set and no reader is running.
    if (stopping_ && !reader_.joinable()) return;
    stopping_ = true;
    // Parked connections are taken out under the lock but closed only after the reader has been
    // joined, when left is cleared.
    left.swap(waiting_);
    for (auto& [fd, c] : left) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  }
  uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  if (reader_.joinable()) reader_.join();
  left.clear();
  pool_.shutdown();
}

// A raw connection to a server, for requests no HTTP client would send, and the answers read back from it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_backend.hpp"

namespace wire {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Answer {
  int status = 0;
  std::string body;
  std::string error() const {
    auto j = Json::parse(body, nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].get<std::string>() : "";
  }
};

// A raw connection, closed when it goes.
class Wire {
 public:
  // `receiveBuffer`: the socket's receive buffer, when not the system's (set before it connects).
  explicit Wire(int port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
    timeval bound{10, 0};  // a send the server no longer reads gives up
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  }
  ~Wire() { ::close(fd_); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  bool readable(int ms) {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  // The answers that came whole within `ms` (or before the server closed), at most `n`; an interim 100 is left out.
  std::vector<Answer> answers(size_t n, int ms) {
    std::vector<Answer> out;
    auto until = Clock::now() + milliseconds(ms);
    while (out.size() < n) {
      while (auto a = take()) out.push_back(*a);
      if (out.size() >= n || !fill(until)) break;
    }
    return out;
  }
  // The server closed the connection within `ms`; what it sent before is dropped.
  bool closedWithin(int ms) {
    auto until = Clock::now() + milliseconds(ms);
    for (;;) {
      auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (!readable(static_cast<int>(std::max<long>(left, 0)))) return false;
      char buf[4096];
      if (::recv(fd_, buf, sizeof buf, 0) <= 0) return true;
    }
  }
  int fd() const { return fd_; }
  // Every byte the server sends until it closes the connection (`closed`) or `ms` pass, whichever comes first; a
  // quiet stretch of `quietMs` after some bytes ends it too.
  std::string everything(int ms, bool& closed, int quietMs = 1000) {
    std::string out = std::move(in_);
    in_.clear();
    closed = false;
    auto until = Clock::now() + milliseconds(ms);
    for (;;) {
      auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
      if (left <= 0) return out;
      if (!readable(static_cast<int>(out.empty() ? left : std::min<long>(left, quietMs)))) return out;
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed = true;
        return out;
      }
      out.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  bool fill(Clock::time_point until) {
    auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    if (left <= 0 || !readable(static_cast<int>(left))) return false;
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    in_.append(buf, static_cast<size_t>(n));
    return true;
  }
  std::optional<Answer> take() {
    for (;;) {
      size_t end = in_.find("\r\n\r\n");
      if (end == std::string::npos) return std::nullopt;
      Answer a;
      a.status = std::atoi(in_.c_str() + in_.find(' ') + 1);
      std::string head = in_.substr(0, end + 2);
      size_t length = 0;
      for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "})
        if (auto at = head.find(name); at != std::string::npos) length = std::stoul(head.substr(at + std::strlen(name)));
      if (in_.size() < end + 4 + length) return std::nullopt;
      a.body = in_.substr(end + 4, length);
      in_.erase(0, end + 4 + length);
      if (a.status != 100) return a;
    }
  }
  int fd_ = -1;
  std::string in_;
};

inline std::vector<int> statuses(const std::vector<Answer>& answers) {
  std::vector<int> out;
  for (const auto& a : answers) out.push_back(a.status);
  return out;
}

inline std::string chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

inline std::string post(const std::string& path, const std::string& headers) {
  return "POST " + path + " HTTP/1.1\r\nHost: till\r\nContent-Type: application/json\r\n" + headers + "\r\n";
}

}  // namespace wire

// In-memory sign-in failure counters: 5 refusals within 10 minutes block the key for 10 minutes.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "server/clock.hpp"

class Throttle {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr int64_t kWindowMs = 10 * 60 * 1000;
  bool blocked(const std::string& key, Instant now);
  void fail(const std::string& key, Instant now);
  void clear(const std::string& key);
  void reset();

 private:
  struct Entry {
    int count = 0;
    Instant last = 0;
  };
  std::mutex mu_;
  std::map<std::string, Entry> entries_;
};

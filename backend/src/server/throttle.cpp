/*
 * Counts failures per key under one mutex: fail starts the count over when the previous failure is
 * a window or more old, and blocked erases such an entry.
 */
#include "server/throttle.hpp"

bool Throttle::blocked(const std::string& key, Instant now) {
  std::lock_guard lk(mu_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // The window runs from the last failure: five failures ending at minute 3 block until minute 13.
  if (now - it->second.last >= kWindowMs) {
    entries_.erase(it);
    return false;
  }
  return it->second.count >= kMaxFailures;
}

void Throttle::fail(const std::string& key, Instant now) {
  std::lock_guard lk(mu_);
  Entry& e = entries_[key];
  if (now - e.last >= kWindowMs) e.count = 0;
  e.count += 1;
  e.last = now;
}

void Throttle::clear(const std::string& key) {
  std::lock_guard lk(mu_);
  entries_.erase(key);
}

void Throttle::reset() {
  std::lock_guard lk(mu_);
  entries_.clear();
}

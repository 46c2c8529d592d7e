/*
 * Keeps a mutex-guarded list of fault rules, changed by add and clear and read by take for one
 * route and stage. take copies the first matching rule and counts that use against its times. Any
 * delay is slept after the lock is released.
 */
#include "server/faults.hpp"

#include <chrono>
#include <thread>

void Faults::add(FaultRule r) {
  std::lock_guard lk(mu_);
  rules_.push_back(std::move(r));
}

void Faults::clear() {
  std::lock_guard lk(mu_);
  rules_.clear();
}

std::optional<FaultRule> Faults::take(const std::string& method, const std::string& pattern,
                                      const std::string& stage) {
  std::optional<FaultRule> found;
  {
    std::lock_guard lk(mu_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
      if (it->method != method || it->pattern != pattern || it->stage != stage) continue;
      found = *it;
      // A rule with times 2 matches twice and is erased on the second; -1 never reaches zero.
      if (it->times > 0 && --it->times == 0) rules_.erase(it);
      break;
    }
  }
  // Before the commit, a delay holds the request where it stands: its writes made and its lock held.
  if (found && stage == "beforeCommit" && found->delayMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(found->delayMs));
    found->delayMs = 0;
    if (found->status == 0) return std::nullopt;
  }
  return found;
}

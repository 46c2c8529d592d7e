#include "server/faults.hpp"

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
  std::lock_guard lk(mu_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->method != method || it->pattern != pattern || it->stage != stage) continue;
    FaultRule r = *it;
    if (it->times > 0 && --it->times == 0) rules_.erase(it);
    return r;
  }
  return std::nullopt;
}

// Test-only fault injection: a delay, or a forced status before the work, before the commit or after it. A delay
// before the commit holds the request with its writes made and the database lock held.
#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct FaultRule {
  std::string method;
  std::string pattern;
  std::string stage;  // before | beforeCommit | afterCommit
  int status = 500;  // 0: a delay only
  std::string error;
  int64_t delayMs = 0;
  int times = -1;  // -1: every time
};

class Faults {
 public:
  void add(FaultRule r);
  void clear();
  // The rule for this route and stage, counted as used once.
  std::optional<FaultRule> take(const std::string& method, const std::string& pattern, const std::string& stage);

 private:
  std::mutex mu_;
  std::vector<FaultRule> rules_;
};

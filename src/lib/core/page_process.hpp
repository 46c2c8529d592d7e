// What the window does when its page's web process ends (a crash, or the system
// ending it for memory): load the page again, whose session restores itself,
// unless the process has ended too often lately; then the window shows a plain
// page saying that the till must be restarted, and stays on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace brunora {

class PageProcessEnds {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Answer { Reload, Restart };

  // `limit` ends within `span` ask for the restart.
  explicit PageProcessEnds(std::size_t limit = 3, Clock::duration span = std::chrono::minutes(1));

  // One more end, at `at` (times never go back).
  Answer ended(Clock::time_point at);

 private:
  std::size_t limit_;
  Clock::duration span_;
  std::deque<Clock::time_point> ends_;
  bool gaveUp_ = false;
};

// The restart page, a whole HTML document in French that needs nothing else.
std::string restartPageHtml();

}  // namespace brunora

// Input from the display reaches the page in the order it was made.
//
// The web view hands key presses to the page one at a time, each once the page has handled the
// one before, and pointer events the same way on a queue of their own: a click made right after
// some fast typing (a keyboard-wedge card scanner, a quick cashier) would be acted on, and the
// focus moved, before the last keys reach their field, which then land in the next one; and keys
// typed right after the click would reach the page before it. The window therefore keeps a
// pointer event, and all input that comes after it, until the page has handled every key press
// already handed to the view, and a key until the page has handled every pointer press and
// release already handed to it. A page that has neither answered nor been handed anything for
// `patience` (hung, or an event that made no page event, as a press on a scroll bar) gets the
// waiting event anyway, and its outstanding ones are forgotten.
//
// `Event` is the window's event handle. An event handed on at once is passed as it came; one that
// waits is first kept (`keep`, e.g. a copy), and handed on later with `kept` set.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace brunora {

template <class Event>
class InputOrder {
 public:
  using Clock = std::chrono::steady_clock;
  using Deliver = std::function<void(Event event, bool kept)>;
  using Keep = std::function<Event(const Event& event)>;

  InputOrder(Clock::duration patience, Deliver deliver, Keep keep)
      : patience_(patience), deliver_(std::move(deliver)), keep_(std::move(keep)) {}
  InputOrder(const InputOrder&) = delete;
  InputOrder& operator=(const InputOrder&) = delete;

  // Keys, and pointer presses and releases (a touch waits as they do), each wait for the other.
  enum class Lane { Key, Pointer, Other };

  // An input event from the display, in the display's order.
  void arrive(const Event& event, Lane lane, Clock::time_point now) {
    if (queue_.empty() && !mustWait(lane)) {
      deliver_(event, false);
      return;
    }
    queue_.push_back(Waiting{keep_(event), lane});
    pump(now);
  }

  // The view has handed a key press, or a pointer press or release, to the page (called while
  // that event is delivered).
  void delivered(Lane lane, Clock::time_point now) {
    if (lane == Lane::Other) return;
    ++outstanding_[index(lane)];
    progressAt_ = now;
  }

  // The page has handled the oldest outstanding event of that lane.
  void handled(Lane lane, Clock::time_point now) {
    if (lane == Lane::Other) return;
    std::size_t& count = outstanding_[index(lane)];
    if (count == 0) return;  // an event the view did not get from the display (automation)
    --count;
    progressAt_ = now;
    pump(now);
  }

  // The page's process has ended: nothing handed to it will be answered.
  void pageEnded(Clock::time_point now) {
    outstanding_ = {0, 0};
    pump(now);
  }

  // Called at the deadline (or any time): a click whose patience has run out goes.
  void tick(Clock::time_point now) { pump(now); }

  // When the waiting event goes even if the page has not answered; none when nothing waits so.
  std::optional<Clock::time_point> deadline() const {
    if (queue_.empty() || !mustWait(queue_.front().lane)) return std::nullopt;
    return progressAt_ + patience_;
  }

  std::size_t waiting() const { return queue_.size(); }

 private:
  struct Waiting {
    Event event;
    Lane lane;
  };

  static std::size_t index(Lane lane) { return lane == Lane::Key ? 0 : 1; }
  bool mustWait(Lane lane) const {
    if (lane == Lane::Other) return false;
    return outstanding_[lane == Lane::Key ? 1 : 0] > 0;
  }

  void pump(Clock::time_point now) {
    if (pumping_) return;  // an event being delivered ran a loop of its own: the outer pump goes on
    pumping_ = true;
    while (!queue_.empty()) {
      if (mustWait(queue_.front().lane)) {
        if (now - progressAt_ < patience_) break;
        outstanding_ = {0, 0};
      }
      Waiting next = std::move(queue_.front());
      queue_.pop_front();
      deliver_(std::move(next.event), true);
    }
    pumping_ = false;
  }

  Clock::duration patience_;
  Deliver deliver_;
  Keep keep_;
  std::deque<Waiting> queue_;
  std::array<std::size_t, 2> outstanding_{0, 0};  // keys, pointer presses and releases
  Clock::time_point progressAt_{};  // the page's last answer, or the last event handed to it
  bool pumping_ = false;
};

}  // namespace brunora

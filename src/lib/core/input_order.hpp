// Input from the display reaches the page in the order it was made.
//
// The web view hands key presses to the page one at a time, each once the page has handled the
// one before, while a pointer press goes to the page at once: a click made right after some fast
// typing (a keyboard-wedge card scanner, a quick cashier) would be acted on, and the focus moved,
// before the last keys reach their field, which then land in the next one. The window therefore
// keeps a click, and all input that comes after it, until the page has handled every key press
// already handed to the view. A page that makes no progress for `patience` (hung, or a key that
// never reached a document) gets the click anyway, and its outstanding keys are forgotten.
//
// `Event` is the window's event handle. An event handed on at once is passed as it came; one that
// waits is first kept (`keep`, e.g. a copy), and handed on later with `kept` set.
#pragma once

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

  // An input event from the display, in the display's order; `click` for a pointer or touch press.
  void arrive(const Event& event, bool click, Clock::time_point now) {
    if (queue_.empty() && !(click && outstanding_ > 0)) {
      deliver_(event, false);
      return;
    }
    queue_.push_back(Waiting{keep_(event), click});
    pump(now);
  }

  // The view has handed a key press to the page (called while that key is delivered).
  void keyDelivered() { ++outstanding_; }

  // The page has handled a key press: the oldest outstanding one.
  void keyHandled(Clock::time_point now) {
    if (outstanding_ == 0) return;  // a key the view did not get from the display (automation)
    --outstanding_;
    progressAt_ = now;
    pump(now);
  }

  // The page's process has ended: no key handed to it will be answered.
  void pageEnded(Clock::time_point now) {
    outstanding_ = 0;
    pump(now);
  }

  // Called at the deadline (or any time): a click whose patience has run out goes.
  void tick(Clock::time_point now) { pump(now); }

  // When the waiting click goes even if the page has not answered; none when nothing waits for it.
  std::optional<Clock::time_point> deadline() const {
    if (!holding_) return std::nullopt;
    return progressAt_ + patience_;
  }

  std::size_t waiting() const { return queue_.size(); }
  std::size_t outstanding() const { return outstanding_; }

 private:
  struct Waiting {
    Event event;
    bool click;
  };

  void pump(Clock::time_point now) {
    if (pumping_) return;  // an event being delivered ran a loop of its own: the outer pump goes on
    pumping_ = true;
    while (!queue_.empty()) {
      if (queue_.front().click && outstanding_ > 0) {
        if (!holding_) {
          holding_ = true;
          if (progressAt_ < now) progressAt_ = now;
        }
        if (now - progressAt_ < patience_) break;
        outstanding_ = 0;
      }
      holding_ = false;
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
  std::size_t outstanding_ = 0;
  Clock::time_point progressAt_{};
  bool holding_ = false;
  bool pumping_ = false;
};

}  // namespace brunora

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
// The display itself may hand the window a press after keys typed later: a window manager that
// grabs presses to raise the window it was made on lets it through only once it has handled it,
// and the keyboard is not held meanwhile. The display says at once that a press was made (and
// when, in its own milliseconds): keys made after that wait until the press itself arrives, and
// the press, and the release after it, go before them. A press that does not come to the window
// (made on another one) holds them for `pressPatience` at most. The display's milliseconds are
// coarse: on a busy machine a press and the keys after it often share one. Among events of the
// same millisecond, a key that reached the window after the display said the press was made was
// made after it, so the press, and its release, go before those keys, and after those that came
// earlier.
//
// The page answers each event it has handled, naming it as far as it can: a key by a number of its
// own (WebKit makes two keydowns of the key that ends a composition, a dead key's letter or a
// compose sequence's last key, and the page gives both the same number, so that key is answered
// once), a pointer press or release by its button. A key the window's input method keeps (the
// accent of a dead key, waiting for its letter) makes no page event: the window says so, and it is
// not waited for. The page handles what it is given in order: the answer to a press or release is
// the answer to every pointer event handed on before it, which the page will never answer (a
// release WebKit keeps from the page once a context menu is up, a press on the menu that closes it).
//
// `Event` is the window's event handle. An event handed on at once is passed as it came; one that
// waits is first kept (`keep`, e.g. a copy), and handed on later with `kept` set.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace brunora {

template <class Event>
class InputOrder {
 public:
  using Clock = std::chrono::steady_clock;
  using Deliver = std::function<void(Event event, bool kept)>;
  using Keep = std::function<Event(const Event& event)>;
  // The display's time of an event, in milliseconds (it wraps); 0 when the event has none.
  using DisplayTime = std::uint32_t;

  InputOrder(Clock::duration patience, Clock::duration pressPatience, Deliver deliver, Keep keep)
      : patience_(patience), pressPatience_(pressPatience), deliver_(std::move(deliver)), keep_(std::move(keep)) {}
  InputOrder(const InputOrder&) = delete;
  InputOrder& operator=(const InputOrder&) = delete;

  // Keys, and pointer presses and releases (a touch begins and ends as they do), each wait for
  // the other.
  enum class Lane { Key, Press, Release, Other };

  // What the page says it has handled: a key (`id`: the page's number for the key event, two
  // answers with one number answer one key; 0: none), or a pointer press or release of `button`
  // (0: any).
  struct Answer {
    Lane lane;
    std::uint64_t id = 0;
    unsigned button = 0;
  };

  // An input event from the display, in the order the window gets them.
  void arrive(const Event& event, Lane lane, DisplayTime at, Clock::time_point now) {
    const std::uint64_t seq = ++seq_;
    if (lane == Lane::Press && at != 0) {
      // This press, and any made before it for another window: the latest of them is this one.
      pressSeen_.reset();
      std::erase_if(announced_, [&](const Announced& press) {
        if (later(press.at, at)) return false;
        if (!pressSeen_ || press.seq > *pressSeen_) pressSeen_ = press.seq;
        return true;
      });
    }
    forgetLatePresses(now);
    if (queue_.empty() && !mustWait(lane) && !awaitsPress(lane, at)) {
      deliver_(event, false);
      return;
    }
    auto place = queue_.end();
    if ((lane == Lane::Press || lane == Lane::Release) && at != 0) {
      // Before what was made after it: it was held back on the way to the window.
      place = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& waiting) {
        if (waiting.at == 0) return false;
        return later(waiting.at, at) ||
               (waiting.lane == Lane::Key && waiting.at == at && pressSeen_ && waiting.seq > *pressSeen_);
      });
    }
    queue_.insert(place, Waiting{keep_(event), lane, at, seq});
    pump(now);
  }

  // The display has made a press at `at` (for whichever window).
  void pressMade(DisplayTime at, Clock::time_point now) {
    announced_.push_back(Announced{at, now, ++seq_});
    pump(now);
  }

  // The view has handed a key press, or a pointer press or release, to the page (called while
  // that event is delivered).
  // `button`: a pointer event's button.
  void delivered(Lane lane, Clock::time_point now, unsigned button = 0) {
    if (lane == Lane::Other) return;
    if (lane == Lane::Key) ++keys_;
    else pointer_.push_back(Pointer{lane, button});
    progressAt_ = now;
  }

  // A key press handed to the view makes no page event, and will not be answered: the input method
  // kept it (a dead key's accent, the keys of a compose sequence, waiting for the letter).
  void madeNoPageEvent(Clock::time_point now) {
    if (keys_ > 0) --keys_;
    progressAt_ = now;
    pump(now);
  }

  // The page has handled an event: a key, the oldest outstanding; a pointer press or release, the
  // oldest outstanding one of that button (else of any button) and every pointer event before it.
  // An answer for nothing outstanding is of an event the view did not get from the display
  // (automation), or one already answered.
  void handled(Answer answer, Clock::time_point now) {
    if (answer.lane == Lane::Other) return;
    if (answer.lane == Lane::Key) {
      const bool again = answer.id != 0 && answer.id == lastKey_;
      lastKey_ = answer.id;
      if (again || keys_ == 0) return;
      --keys_;
    } else {
      auto match = [&](bool anyButton) {
        return std::find_if(pointer_.begin(), pointer_.end(), [&](const Pointer& sent) {
          return sent.lane == answer.lane && (anyButton || answer.button == 0 || sent.button == answer.button);
        });
      };
      auto found = match(false);
      if (found == pointer_.end()) found = match(true);
      if (found == pointer_.end()) return;
      pointer_.erase(pointer_.begin(), std::next(found));
    }
    progressAt_ = now;
    pump(now);
  }
  void handled(Lane lane, Clock::time_point now) { handled(Answer{lane}, now); }

  // The page's process has ended: nothing handed to it will be answered.
  void pageEnded(Clock::time_point now) {
    forgetOutstanding();
    pump(now);
  }

  // Called at the deadline (or any time): what waits beyond its patience goes.
  void tick(Clock::time_point now) { pump(now); }

  // When the waiting event goes even if nothing else happens; none when nothing waits so.
  std::optional<Clock::time_point> deadline() const {
    if (queue_.empty()) return std::nullopt;
    const Waiting& front = queue_.front();
    std::optional<Clock::time_point> at;
    if (mustWait(front.lane)) at = progressAt_ + patience_;
    if (awaitsPress(front.lane, front.at)) {
      const Clock::time_point pressDue = announced_.front().seen + pressPatience_;
      if (!at || pressDue < *at) at = pressDue;
    }
    return at;
  }

  std::size_t waiting() const { return queue_.size(); }

 private:
  struct Waiting {
    Event event;
    Lane lane;
    DisplayTime at;
    std::uint64_t seq;  // the place among what came from the display
  };
  struct Pointer {
    Lane lane;  // a press or a release
    unsigned button;
  };
  struct Announced {
    DisplayTime at;
    Clock::time_point seen;
    std::uint64_t seq;
  };

  static bool later(DisplayTime a, DisplayTime b) { return static_cast<std::int32_t>(a - b) > 0; }
  bool mustWait(Lane lane) const {
    if (lane == Lane::Other) return false;
    return lane == Lane::Key ? !pointer_.empty() : keys_ > 0;
  }

  void forgetOutstanding() {
    keys_ = 0;
    pointer_.clear();
  }

  // A key made after a press that has not reached the window yet.
  bool awaitsPress(Lane lane, DisplayTime at) const {
    if (lane != Lane::Key || at == 0) return false;
    return std::any_of(announced_.begin(), announced_.end(),
                       [&](const Announced& press) { return !later(press.at, at); });
  }

  void forgetLatePresses(Clock::time_point now) {
    std::erase_if(announced_, [&](const Announced& press) { return now - press.seen >= pressPatience_; });
  }

  void pump(Clock::time_point now) {
    if (pumping_) return;  // an event being delivered ran a loop of its own: the outer pump goes on
    pumping_ = true;
    forgetLatePresses(now);
    while (!queue_.empty()) {
      const Waiting& front = queue_.front();
      if (awaitsPress(front.lane, front.at)) break;
      if (mustWait(front.lane)) {
        if (now - progressAt_ < patience_) break;
        forgetOutstanding();
      }
      Waiting next = std::move(queue_.front());
      queue_.pop_front();
      deliver_(std::move(next.event), true);
    }
    pumping_ = false;
  }

  Clock::duration patience_;
  Clock::duration pressPatience_;
  Deliver deliver_;
  Keep keep_;
  std::deque<Waiting> queue_;
  std::deque<Announced> announced_;  // presses the display has made that the window has not got
  std::uint64_t seq_ = 0;  // counts the events and press notices that came, in their order
  // The place of the notice of the last press that came (its release is placed by it too), if
  // the display gave one.
  std::optional<std::uint64_t> pressSeen_;
  std::size_t keys_ = 0;          // keys handed to the page and not answered yet
  std::uint64_t lastKey_ = 0;     // the page's number of the last key it answered
  std::deque<Pointer> pointer_;  // pointer presses and releases handed to it, not answered yet
  Clock::time_point progressAt_{};  // the page's last answer, or the last event handed to it
  bool pumping_ = false;
};

}  // namespace brunora

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input_order.hpp"

namespace brunora {
namespace {

using std::chrono::milliseconds;

struct FakeEvent {
  std::string id;  // "K1": a key press, "C2" a pointer press, "U3" its release, else other input
  unsigned button = 1;
  bool toView = true;        // false: a widget of the window's own (a menu) takes it, not the page
  bool noPageEvent = false;  // the window's input method keeps the key: the page gets none of it
  bool copy = false;
};
using Order = InputOrder<FakeEvent>;
using Lane = Order::Lane;

Lane laneOf(const std::string& id) {
  if (id[0] == 'K') return Lane::Key;
  if (id[0] == 'C') return Lane::Press;
  if (id[0] == 'U') return Lane::Release;
  return Lane::Other;
}

// Runs steps separated by blanks: an event id arrives from the window's display ("K2@30": made
// at the display's time 30, else it has none; "C2.3": a press of button 3, else of button 1;
// "C2!": one the page never gets, a menu of the window takes it; "K2~": a key the view gets that
// the input method keeps, making no page event); "P@10" the display says a press
// was made at 10; "a" the page answers a key ("a7": the key it numbers 7), "d" a pointer press,
// "u" a release ("u3": of button 3); "E" the page's process ends; "+N" N milliseconds pass and the
// timer fires. Answers the trace: each delivered event's id, in order, among the steps that are
// not events. Patience: 500 ms, for a press 100 ms.
std::string run(const std::string& steps) {
  std::ostringstream trace;
  Order* self = nullptr;
  Order::Clock::time_point now{};
  const Order::Clock::time_point* clock = &now;
  Order order(
      milliseconds(500), milliseconds(100),
      [&](FakeEvent event, bool kept) {
        EXPECT_EQ(kept, event.copy) << event.id << ": only an event that waited is a kept copy";
        trace << event.id << ' ';
        if (event.toView) self->delivered(laneOf(event.id), *clock, event.button);  // as the view does
        if (event.noPageEvent) self->madeNoPageEvent(*clock);  // as the window's input method says
      },
      [](const FakeEvent& event) {
        return FakeEvent{event.id, event.button, event.toView, event.noPageEvent, true};
      });
  self = &order;
  std::istringstream in(steps);
  for (std::string step; in >> step;) {
    if (step[0] == 'a' || step[0] == 'd' || step[0] == 'u') {
      trace << step << ' ';
      const Lane lane = step[0] == 'a' ? Lane::Key : step[0] == 'd' ? Lane::Press : Lane::Release;
      const unsigned number = step.size() > 1 ? static_cast<unsigned>(std::stoul(step.substr(1))) : 0;
      order.handled(lane == Lane::Key ? Order::Answer{lane, number} : Order::Answer{lane, 0, number}, now);
    } else if (step == "E") {
      trace << "E ";
      order.pageEnded(now);
    } else if (step[0] == '+') {
      trace << step << ' ';
      now += milliseconds(std::stoi(step.substr(1)));
      order.tick(now);
    } else if (step[0] == 'P') {
      order.pressMade(static_cast<Order::DisplayTime>(std::stoul(step.substr(2))), now);
    } else {
      const std::size_t at = step.find('@');
      std::string id = step.substr(0, at);
      const auto time = at == std::string::npos ? 0u : std::stoul(step.substr(at + 1));
      FakeEvent event{id};
      if (id.back() == '!') {
        event.toView = false;
        id.pop_back();
      }
      if (id.back() == '~') {
        event.noPageEvent = true;
        id.pop_back();
      }
      if (const std::size_t dot = id.find('.'); dot != std::string::npos) {
        event.button = static_cast<unsigned>(std::stoul(id.substr(dot + 1)));
        id.resize(dot);
      }
      event.id = id;
      order.arrive(event, laneOf(id), static_cast<Order::DisplayTime>(time), now);
    }
  }
  std::string text = trace.str();
  if (!text.empty()) text.pop_back();
  return text;
}

TEST(InputOrder, KeysAndClicksReachThePageInTheOrderTheyWereMade) {
  struct Case {
    const char* title;
    const char* steps;
    const char* trace;
  };
  const std::vector<Case> cases = {
      {"keys alone and other input never wait", "K1 M2 K3 S4", "K1 M2 K3 S4"},
      {"clicks alone and other input never wait", "C1 U2 M3 C4 U5 S6", "C1 U2 M3 C4 U5 S6"},
      {"a click with no key outstanding goes at once", "K1 a C2 U3", "K1 a C2 U3"},
      {"a click waits for the answer of every key before it", "K1 K2 C3 a a", "K1 K2 a a C3"},
      {"what follows a waiting click, keys too, waits behind it in order", "K1 C2 U3 M4 K5 K6 a d u",
       "K1 a C2 U3 M4 d u K5 K6"},
      {"a key waits for the answer to the press and the release before it", "C1 U2 K3 M4 d K5 u",
       "C1 U2 d u K3 M4 K5"},
      {"a key delivered behind a released click holds the next click", "K1 C2 U3 K4 C5 a d u a",
       "K1 a C2 U3 d u K4 a C5"},
      {"answers that the display's input did not ask for are not saved up", "a d a K1 C2 a",
       "a d a K1 a C2"},
      {"the end of the page's process lets the waiting click go", "K1 K2 C3 U4 E", "K1 K2 E C3 U4"},
      {"a page without progress for the patience gets the click; its keys are forgotten",
       "K1 K2 C3 +499 +1 U4 K5 d u", "K1 K2 +499 +1 C3 U4 d u K5"},
      {"each answer gives the page the patience again", "K1 K2 C3 +400 a +400 +99 +1",
       "K1 K2 +400 a +400 +99 +1 C3"},
      {"the patience counts from the last key handed to the page", "K1 a +5000 K2 +300 C3 +199 +1",
       "K1 a +5000 K2 +300 +199 +1 C3"},
      {"a key never answered does not hold a click made long after it", "K1 +5000 C2 U3",
       "K1 +5000 C2 U3"},
      {"a press that made no page event does not hold a key typed long after it", "C1 U2 +5000 K3",
       "C1 U2 +5000 K3"},
      {"keys made after a press the window gets late wait for it, and it goes first, its release too",
       "P@10 K1@20 K2@30 C3@10 U4@15 d u a a", "C3 U4 d u K1 K2 a a"},
      {"keys made before the press do not wait for it", "P@10 K1@5 C2@10 a", "K1 a C2"},
      {"a press made for another window holds the keys after it a moment only", "P@10 K1@20 +99 +1 K2@30",
       "+99 +1 K1 K2"},
      {"a press the window got at once holds nothing", "P@10 C1@10 U2@12 d u K3@20", "C1 U2 d u K3"},
      {"keys of the press's own millisecond that came after its notice go after it, its release too",
       "P@10 K1@10 K2@10 C3@10 U4@10 d u a a", "C3 U4 d u K1 K2 a a"},
      {"a key of the press's own millisecond that came before its notice stays before it",
       "C1@5 K2@10 P@10 K3@10 C4@10 U5@10 d a d u", "C1 d K2 a C4 U5 d u K3"},
      {"without a notice a press goes behind the keys of its own millisecond", "K1@10 C2@10 a",
       "K1 a C2"},
      {"the display's time wraps", "P@4294967290 K1@3 C2@4294967290 U3@4294967295 d u",
       "C2 U3 d u K1"},
      // The window's own cases.
      {"the two keydowns of a key that ends a composition answer that one key", "K1 K2 C3 a1 a1 a2",
       "K1 K2 a1 a1 a2 C3"},
      {"three keys, the second composed, hold the click until the last is answered", "K1 K2 K3 C4 a1 a2 a2 a3",
       "K1 K2 K3 a1 a2 a2 a3 C4"},
      {"a composed letter, then a click and the next keys: each in its place", "K1 K2 K3 C4 U5 K6 a1 a2 a2 a3 d u",
       "K1 K2 K3 a1 a2 a2 a3 C4 U5 d u K6"},
      {"a release the page never answers (its press opened a menu) is answered by the next one's",
       "C1.3 U2.3 d3 C3! U4 u1 K5 +1", "C1 U2 d3 C3 U4 u1 K5 +1"},
      {"a release answered under another button's name is still answered", "C1.3 U2.3 d3 u1 K3 +1",
       "C1 U2 d3 u1 K3 +1"},
      {"a chorded click: each button's press and release answered, the keys after it go",
       "C1 C2.2 U3.2 U4 K5 d d2 u2 u", "C1 C2 U3 U4 d d2 u2 u K5"},
      {"a dead key the input method keeps holds no click", "K1~ C2 U3", "K1 C2 U3"},
      {"the letter after a kept dead key, and the compose sequence's last key, hold the click until answered",
       "K1~ K2 K3~ K4~ K5 C6 a1 a2", "K1 K2 K3 K4 K5 a1 a2 C6"},
      {"a kept key behind one not yet answered: the click waits for that answer only", "K1 K2~ C3 +1 a1",
       "K1 K2 +1 a1 C3"},
      {"an answer to a press answers the events before it too", "C1 U2 C3 U4 K5 d d u", "C1 U2 C3 U4 d d u K5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(run(c.steps), c.trace);
  }
}

TEST(InputOrder, TellsWhenTheWaitingEventGoesAnyway) {
  Order* self = nullptr;
  Order::Clock::time_point now{};
  Order order(
      milliseconds(500), milliseconds(100),
      [&](FakeEvent event, bool) { self->delivered(laneOf(event.id), now); },
      [](const FakeEvent& event) { return event; });
  self = &order;
  order.delivered(Lane::Key, now);
  EXPECT_EQ(order.deadline(), std::nullopt) << "nothing waits";
  now += milliseconds(10);
  order.arrive(FakeEvent{"C1"}, Lane::Press, 0, now);
  now += milliseconds(10);
  order.arrive(FakeEvent{"K2"}, Lane::Key, 0, now);
  EXPECT_EQ(order.waiting(), 2u);
  EXPECT_EQ(order.deadline(), Order::Clock::time_point{} + milliseconds(500));
  now = Order::Clock::time_point{} + milliseconds(100);
  order.handled(Lane::Key, now);
  EXPECT_EQ(order.waiting(), 1u) << "the key waits for the click's answer";
  EXPECT_EQ(order.deadline(), now + milliseconds(500)) << "counted from the click handed on";
  now += milliseconds(500);
  order.tick(now);
  EXPECT_EQ(order.waiting(), 0u);
  EXPECT_EQ(order.deadline(), std::nullopt);

  order.pressMade(10, now);
  order.arrive(FakeEvent{"K3"}, Lane::Key, 20, now);
  EXPECT_EQ(order.deadline(), now + milliseconds(100)) << "a key made after an announced press";
}

}  // namespace
}  // namespace brunora

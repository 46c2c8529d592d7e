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
// at the display's time 30, else it has none); "P@10" the display says a press was made at 10;
// "a" the page answers a key, "p" a pointer press or release; "E" the page's process ends; "+N"
// N milliseconds pass and the timer fires. Answers the trace: each delivered event's id, in
// order, among the steps that are not events. Patience: 500 ms, for a press 100 ms.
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
        self->delivered(laneOf(event.id), *clock);  // as the view does with what it gets
      },
      [](const FakeEvent& event) { return FakeEvent{event.id, true}; });
  self = &order;
  std::istringstream in(steps);
  for (std::string step; in >> step;) {
    if (step == "a" || step == "p") {
      trace << step << ' ';
      order.handled(step == "a" ? Lane::Key : Lane::Press, now);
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
      const std::string id = step.substr(0, at);
      const auto time = at == std::string::npos ? 0u : std::stoul(step.substr(at + 1));
      order.arrive(FakeEvent{id}, laneOf(id), static_cast<Order::DisplayTime>(time), now);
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
      {"what follows a waiting click, keys too, waits behind it in order", "K1 C2 U3 M4 K5 K6 a p p",
       "K1 a C2 U3 M4 p p K5 K6"},
      {"a key waits for the answer to the press and the release before it", "C1 U2 K3 M4 p K5 p",
       "C1 U2 p p K3 M4 K5"},
      {"a key delivered behind a released click holds the next click", "K1 C2 U3 K4 C5 a p p a",
       "K1 a C2 U3 p p K4 a C5"},
      {"answers that the display's input did not ask for are not saved up", "a p a K1 C2 a",
       "a p a K1 a C2"},
      {"the end of the page's process lets the waiting click go", "K1 K2 C3 U4 E", "K1 K2 E C3 U4"},
      {"a page without progress for the patience gets the click; its keys are forgotten",
       "K1 K2 C3 +499 +1 U4 K5 p p", "K1 K2 +499 +1 C3 U4 p p K5"},
      {"each answer gives the page the patience again", "K1 K2 C3 +400 a +400 +99 +1",
       "K1 K2 +400 a +400 +99 +1 C3"},
      {"the patience counts from the last key handed to the page", "K1 a +5000 K2 +300 C3 +199 +1",
       "K1 a +5000 K2 +300 +199 +1 C3"},
      {"a key never answered does not hold a click made long after it", "K1 +5000 C2 U3",
       "K1 +5000 C2 U3"},
      {"a press that made no page event does not hold a key typed long after it", "C1 U2 +5000 K3",
       "C1 U2 +5000 K3"},
      {"keys made after a press the window gets late wait for it, and it goes first, its release too",
       "P@10 K1@20 K2@30 C3@10 U4@15 p p a a", "C3 U4 p p K1 K2 a a"},
      {"keys made before the press do not wait for it", "P@10 K1@5 C2@10 a", "K1 a C2"},
      {"a press made for another window holds the keys after it a moment only", "P@10 K1@20 +99 +1 K2@30",
       "+99 +1 K1 K2"},
      {"a press the window got at once holds nothing", "P@10 C1@10 U2@12 p p K3@20", "C1 U2 p p K3"},
      {"keys of the press's own millisecond that came after its notice go after it, its release too",
       "P@10 K1@10 K2@10 C3@10 U4@10 p p a a", "C3 U4 p p K1 K2 a a"},
      {"a key of the press's own millisecond that came before its notice stays before it",
       "C1@5 K2@10 P@10 K3@10 C4@10 U5@10 p a p p", "C1 p K2 a C4 U5 p p K3"},
      {"without a notice a press goes behind the keys of its own millisecond", "K1@10 C2@10 a",
       "K1 a C2"},
      {"the display's time wraps", "P@4294967290 K1@3 C2@4294967290 U3@4294967295 p p",
       "C2 U3 p p K1"},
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

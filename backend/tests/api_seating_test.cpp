// A party is seated once: seating a waiting customer or starting a booking starts its table in the same transaction,
// and a party seated already, by another till or by a first press whose answer was lost, starts nothing.
#include <gtest/gtest.h>

#include <future>

#include "support/demo_test.hpp"

namespace {

class SeatingTest : public DemoStoreTest {
 protected:
  Json tables = api.get("/api/tables?storeId=" + analakely, staff).json["data"];
  std::string t1 = Api::idByName(tables, "Table 1"), t2 = Api::idByName(tables, "Table 2");

  std::string queued(const std::string& name) {
    auto r = api.post("/api/tables/queue", {{"storeId", analakely}, {"name", name}, {"expectedDurationMinutes", 45}}, staff);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"]["id"];
  }
  std::string booked(const std::string& name) {
    auto r = api.post("/api/tables/reservations",
                      {{"storeId", analakely}, {"name", name}, {"reservedFor", "2026-03-16T15:00:00Z"}, {"expectedDurationMinutes", 90}},
                      staff);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"]["id"];
  }
  Json runningSessions() {
    Json out = Json::array();
    Json list = api.get("/api/tables?storeId=" + analakely, staff).json["data"];
    for (auto& t : list)
      for (auto& s : t["sessions"]) out.push_back(s);
    return out;
  }
  size_t orderCount() { return api.get("/api/orders", admin).json["data"].size(); }
  Json queue() { return api.get("/api/tables/queue?storeId=" + analakely, staff).json["data"]; }
  Json reservation(const std::string& id) {
    Json list = api.get("/api/tables/reservations?storeId=" + analakely + "&date=2026-03-16", staff).json["data"];
    for (auto& r : list)
      if (r["id"] == id) return r;
    return nullptr;
  }
  // Holds the next request on `pattern` before its commit, its writes made and the database held.
  void holdNext(const std::string& pattern) {
    ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", pattern}, {"stage", "beforeCommit"}, {"delayMs", 400}, {"times", 1}}).status,
              200);
  }
};

TEST_F(SeatingTest, SeatingStartsTheTableOnTheEntrysOrderAndAnswersTheSession) {
  std::string e = queued("Hery");
  auto linked = api.post("/api/tables/queue/" + e + "/order", Json::object(), staff);
  ASSERT_EQ(linked.status, 200) << linked.body;
  std::string order = linked.json["data"]["orderId"];
  size_t orders = orderCount();
  // A list loaded before the order was linked sends none: the entry's own is used.
  auto seat = api.post("/api/tables/queue/" + e + "/seat", {{"tableId", t1}, {"customerName", "Hery"}, {"expectedDurationMinutes", 45}}, staff);
  ASSERT_EQ(seat.status, 200) << seat.body;
  EXPECT_EQ(seat.json["data"]["tableId"], t1);
  EXPECT_EQ(seat.json["data"]["orderId"], order);
  EXPECT_EQ(seat.json["data"]["expectedDurationMinutes"], 45);
  EXPECT_EQ(seat.json["data"], runningSessions()[0]);
  EXPECT_EQ(queue(), Json::array());
  EXPECT_EQ(orderCount(), orders);

  // A booking started: marked arrived, its table started on a new order in its name.
  std::string r = booked("Nirina");
  auto start = api.post("/api/tables/reservations/" + r + "/start", {{"tableId", t2}, {"customerName", "Nirina"}, {"expectedDurationMinutes", 90}}, staff);
  ASSERT_EQ(start.status, 200) << start.body;
  EXPECT_EQ(start.json["data"]["order"]["customerName"], "Nirina");
  EXPECT_EQ(reservation(r)["status"], "ARRIVED");
  EXPECT_EQ(runningSessions().size(), 2u);
}

// Two tills press "Placé" on the same customer at once (the first held before its commit so that they meet): one is
// seated, the other is refused and starts no table.
TEST_F(SeatingTest, TwoTillsSeatingOneCustomerStartOneTable) {
  std::string e = queued("Hery");
  size_t orders = orderCount();
  holdNext("/tables/queue/{entryId}/seat");
  auto first = std::async(std::launch::async, [&] {
    return Api(b.port()).post("/api/tables/queue/" + e + "/seat", {{"tableId", t1}, {"customerName", "Hery"}}, staff);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second = Api(b.port()).post("/api/tables/queue/" + e + "/seat", {{"tableId", t2}, {"customerName", "Hery"}}, admin);
  auto one = first.get();
  // Whichever came first is seated.
  const Reply& seated = one.status == 200 ? one : second;
  const Reply& refused = one.status == 200 ? second : one;
  EXPECT_EQ(seated.status, 200) << seated.body;
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.error(), "Ce client a déjà été placé ou retiré de la file : aucune table n'a été démarrée");
  Json running = runningSessions();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running[0], seated.json["data"]);
  EXPECT_EQ(orderCount(), orders + 1);
}

// A till whose list is stale seats a customer already seated or removed, or starts a booking already handled: refused,
// and nothing starts (no session, no order, nothing written).
TEST_F(SeatingTest, AStaleListSeatsNobodyTwice) {
  std::string seated = queued("Hery"), removed = queued("Soa"), arrived = booked("Nirina"), absent = booked("Tiana");
  ASSERT_EQ(api.post("/api/tables/queue/" + seated + "/seat", {{"tableId", t1}}, staff).status, 200);
  ASSERT_EQ(api.post("/api/tables/queue/" + removed + "/resolve", {{"status", "CANCELLED"}}, staff).status, 200);
  ASSERT_EQ(api.post("/api/tables/reservations/" + arrived + "/start", {{"tableId", t2}}, staff).status, 200);
  ASSERT_EQ(api.post("/api/tables/reservations/" + absent + "/resolve", {{"status", "NO_SHOW"}}, staff).status, 200);
  std::string fp = b.fingerprint();
  std::string t3 = Api::idByName(tables, "Table VIP");
  struct Case {
    std::string path, error;
  };
  for (const auto& k : std::vector<Case>{
           {"/api/tables/queue/" + seated + "/seat", "Ce client a déjà été placé ou retiré de la file : aucune table n'a été démarrée"},
           {"/api/tables/queue/" + removed + "/seat", "Ce client a déjà été placé ou retiré de la file : aucune table n'a été démarrée"},
           {"/api/tables/reservations/" + arrived + "/start",
            "Cette réservation a déjà été démarrée, annulée ou marquée absente : aucune table n'a été démarrée"},
           {"/api/tables/reservations/" + absent + "/start",
            "Cette réservation a déjà été démarrée, annulée ou marquée absente : aucune table n'a été démarrée"},
       }) {
    SCOPED_TRACE(k.path);
    auto r = api.post(k.path, {{"tableId", t3}, {"customerName", "X"}}, staff);
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_EQ(r.error(), k.error);
    EXPECT_EQ(b.fingerprint(), fp);
  }
}

// A start refused leaves the party where it was: the customer still waits, the booking is still pending.
TEST_F(SeatingTest, ARefusedStartLosesNoParty) {
  std::string e = queued("Hery"), r = booked("Nirina");
  std::string order = api.post("/api/tables/" + t1 + "/sessions/start", Json::object(), staff).json["data"]["orderId"];
  std::string fp = b.fingerprint();
  auto busy = api.post("/api/tables/reservations/" + r + "/start", {{"tableId", t1}}, staff);
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(busy.error(), "Cette table est déjà occupée");
  EXPECT_EQ(api.post("/api/tables/queue/" + e + "/seat", {{"tableId", t1}}, staff).status, 409);
  EXPECT_EQ(b.fingerprint(), fp);
  EXPECT_EQ(reservation(r)["status"], "PENDING");
  EXPECT_EQ(queue().size(), 1u);

  // An order with a table running gets no second one, from any start.
  const char* twice = "Une table est déjà en cours sur cette commande : arrêtez-la avant d'en démarrer une autre";
  EXPECT_EQ(api.post("/api/tables/" + t2 + "/sessions/start", {{"orderId", order}}, staff).error(), twice);
  EXPECT_EQ(api.post("/api/tables/queue/" + e + "/seat", {{"tableId", t2}, {"orderId", order}}, staff).error(), twice);
  EXPECT_EQ(api.post("/api/tables/reservations/" + r + "/start", {{"tableId", t2}, {"orderId", order}}, staff).error(), twice);
  EXPECT_EQ(b.fingerprint(), fp);
  EXPECT_EQ(runningSessions().size(), 1u);
}

// The answer of a seat lost after its commit: pressed again with its key, it answers the same session and starts
// nothing more.
TEST_F(SeatingTest, ASeatWhoseAnswerWasLostIsAnsweredAgain) {
  std::string e = queued("Hery");
  Json body = {{"tableId", t1}, {"customerName", "Hery"}};
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/tables/queue/{entryId}/seat"}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
  auto lost = api.raw("POST", "/api/tables/queue/" + e + "/seat", body.dump(), staff, {{"Idempotency-Key", "seat-1"}});
  EXPECT_EQ(lost.status, 500);
  std::string fp = b.fingerprint();
  auto again = api.raw("POST", "/api/tables/queue/" + e + "/seat", body.dump(), staff, {{"Idempotency-Key", "seat-1"}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json["data"], runningSessions()[0]);
  EXPECT_EQ(b.fingerprint(), fp);
  EXPECT_EQ(api.get("/api/intents/seat-1", staff).json["data"]["answer"], again.json);
}

TEST_F(SeatingTest, ATableOfAnotherStoreSeatsNobody) {
  std::string gare = api.post("/api/stores", {{"name", "Gare"}}, admin).json["data"]["id"];
  Json tiers = Json::array({{{"hours", 1}, {"totalPrice", 10000}}});
  std::string there = api.post("/api/tables", {{"storeId", gare}, {"name", "G1"}, {"tiers", tiers}}, admin).json["data"]["id"];
  std::string e = queued("Hery");
  std::string fp = b.fingerprint();
  auto r = api.post("/api/tables/queue/" + e + "/seat", {{"tableId", there}}, admin);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.error(), "Cette table appartient à un autre magasin");
  EXPECT_EQ(b.fingerprint(), fp);
}

}  // namespace

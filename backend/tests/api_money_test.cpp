// Money that cannot move by mistake: an order is paid once, a closed shift is final, a payment counts in the drawer
// that took it, and every write with a money or stock effect is safe to send again with its Idempotency-Key.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "support/tills.hpp"

namespace {

class MoneyTest : public TillsTest {
 protected:
  // Three tills built for each test: a and b2 share the analakely store, so a payment can move
  // between two tills of one store, and g sits at gare for collecting across stores.
  Till a = till("till-a", analakely), b2 = till("till-b", analakely), g = till("till-gare", gare);
  // Reads /api/users under admin, from its "result" envelope rather than "data", and keeps the id
  // of the first user whose role is STAFF; if there is none it yields an empty string.
  std::string staffId = [this] {
    Json users = api.get("/api/users", admin).json["result"];
    for (auto& u : users)
      if (u["role"] == "STAFF") return u["id"].get<std::string>();
    return std::string();
  }();

  // Builds a PAID body for the given method; shiftId and deviceId are added only when the till has
  // them, so a default Till{} yields a payment that names no till.
  Json pay(const std::string& method, const Till& t) {
    Json body = {{"paymentStatus", "PAID"}, {"paymentMethod", method}};
    if (!t.shift.empty()) body["shiftId"] = t.shift;
    if (!t.device.empty()) body["deviceId"] = t.device;
    return body;
  }
  // Sent under admin unless a token is given; only the store-access case passes staff.
  Reply patchPayment(const std::string& id, const Json& body, const std::string& token = "") {
    return api.patch("/api/orders/" + id + "/payment", body, token.empty() ? admin : token);
  }
  // The counted figure goes in as closingCash; the variance the server answers is what these tests
  // compare against counted minus expected cash.
  Reply close(const Till& t, double counted) { return api.patch("/api/shifts/" + t.shift + "/close", {{"closingCash", counted}}, admin); }
  // What the history shows of a shift: its record, its figures and its movements.
  std::string history(const Till& t) {
    // Stays empty when the shift is missing from the list, so the result is still a string that
    // can be compared.
    Json s;
    Json shifts = api.get("/api/shifts", admin).json["data"];
    for (const auto& x : shifts)
      if (x["id"] == t.shift) s = x;
    // Raw bodies are joined, so any change to the record, its figures or its movements, even in
    // formatting, makes two snapshots differ.
    return s.dump() + api.get("/api/shifts/" + t.shift + "/stats", admin).body +
           api.get("/api/shifts/" + t.shift + "/movements", admin).body;
  }
};

// Each refusal changes nothing: not the order, not a shift's figures, not a closed shift's history.
TEST_F(MoneyTest, RefusedPaymentChangesLeaveEverythingAsItWas) {
  // A second organisation with its own token and store; its till feeds the cases that must refuse
  // ids from outside the caller's organisation.
  auto other = api.otherOrg();
  Till otherTill;
  otherTill.device = api.post("/api/devices/register", {{"deviceKey", "x"}, {"storeId", other.storeId}, {"name", "X"}}, other.token).json["data"]["id"];
  // A shift with a zero float on the other organisation's device, opened under that organisation's
  // token.
  otherTill.shift = api.post("/api/shifts", {{"deviceId", otherTill.device}, {"storeId", other.storeId}, {"openingCash", 0}}, other.token).json["data"]["id"];
  // Without this shift the cross-organisation cases would send an empty shiftId and test something
  // else.
  ASSERT_FALSE(otherTill.shift.empty());

  // order sets up the state and answers the order id; change is the request that must be refused
  // with status and the exact error text.
  struct Case {
    const char* what;
    std::function<std::string()> order;  // makes the order (and the state around it); answers its id
    std::function<Reply(const std::string&)> change;
    int status;
    std::string error;
  };
  // Compared word for word against error(), so it must match the server's text exactly.
  const std::string closedUndo =
      "Ce paiement a été encaissé dans une période de travail déjà fermée : une caisse fermée ne change plus, le "
      "paiement ne peut pas être annulé";
  const std::string closedCancel =
      "Cette commande a été encaissée dans une période de travail déjà fermée : une caisse fermée ne change plus, la "
      "commande ne peut pas être annulée";
  // Once a case sets closedTill, every later case in the table also checks that this till's
  // history stays unchanged, including the cases that do not close a till.
  Till closedTill, reopened;  // set by the cases that close a till
  // An 8000 UNPAID sale at the given till and store; with Till{} it is an order with no till and
  // no shift of its own.
  auto deferredAt = [&](const Till& t, const std::string& store) {
    return order(sale(store, t, {{"paymentStatus", "UNPAID"}}, 8000));
  };
  // Run in the order written: cases four to six reassign closedTill, and the cases after them keep
  // checking the last till closed.
  std::vector<Case> cases = {
      {"a web order paid at B, then collected again at A",
       [&] {
         // Collected in cash at b2 first, so the refused second collection at a falls on an order
         // already paid at another till.
         std::string id = deferredAt(Till{}, analakely);
         EXPECT_EQ(patchPayment(id, pay("CASH", b2)).status, 200);
         return id;
       },
       [&](const std::string& id) { return patchPayment(id, pay("CASH", a)); }, 409, "Commande déjà payée"},
      {"a paid sale collected again without a till",
       [&] { return order(sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CARD"}}, 8000)); },
       [&](const std::string& id) { return patchPayment(id, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}); },
       409, "Commande déjà payée"},
      {"a split sale collected again",
       [&] {
         // 3000 in cash plus 5000 in MVOLA makes up the 8000 total, so the sale is fully paid
         // through two parts.
         return order(sale(analakely, a, {{"paymentStatus", "PAID"}, {"payments", {{{"method", "CASH"}, {"amount", 3000}}, {{"method", "MVOLA"}, {"amount", 5000}}}}}, 8000));
       },
       [&](const std::string& id) { return patchPayment(id, pay("CARD", b2)); }, 409, "Commande déjà payée"},
      {"undoing a payment credited to a shift closed since",
       [&] {
         // A fresh till for each closing case, so that closing it leaves a, which later cases
         // still sell at, open.
         closedTill = till("till-c1", analakely);
         // Sold at a but collected at closedTill, so the payment is credited to closedTill's shift
         // and not to the shift it was sold in; closing closedTill then puts the undo against a
         // closed shift.
         std::string id = deferredAt(a, analakely);
         EXPECT_EQ(patchPayment(id, pay("CASH", closedTill)).status, 200);
         EXPECT_EQ(close(closedTill, 18000).status, 200);
         return id;
       },
       [&](const std::string& id) { return patchPayment(id, {{"paymentStatus", "UNPAID"}}); }, 409, closedUndo},
      {"undoing a sale paid in a shift closed since, from the till that reopened",
       [&] {
         closedTill = till("till-c2", analakely);
         std::string id = order(sale(analakely, closedTill, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 8000));
         EXPECT_EQ(close(closedTill, 18000).status, 200);
         // The same device opens a new shift with a zero float; the undo names this open shift and
         // is still refused, because the payment was credited to the shift that is now closed.
         reopened = Till{closedTill.device, openShift(closedTill.device, analakely, 0)};
         return id;
       },
       [&](const std::string& id) {
         Json body = {{"paymentStatus", "UNPAID"}, {"shiftId", reopened.shift}, {"deviceId", reopened.device}};
         return patchPayment(id, body);
       },
       409, closedUndo},
      {"cancelling a paid sale whose shift is closed",
       [&] {
         closedTill = till("till-c3", analakely);
         std::string id = order(sale(analakely, closedTill, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 8000));
         EXPECT_EQ(close(closedTill, 18000).status, 200);
         return id;
       },
       [&](const std::string& id) { return api.patch("/api/orders/" + id + "/status", {{"status", "CANCELLED"}}, admin); },
       409, closedCancel},
      {"undoing with a lone shiftId", [&] { return order(sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 8000)); },
       [&](const std::string& id) { return patchPayment(id, {{"paymentStatus", "UNPAID"}, {"shiftId", a.shift}}); }, 400,
       "Champ requis : deviceId"},
      {"undoing with a lone deviceId", [&] { return order(sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 8000)); },
       [&](const std::string& id) { return patchPayment(id, {{"paymentStatus", "UNPAID"}, {"deviceId", a.device}}); }, 400,
       "Champ requis : shiftId"},
      {"undoing at another organisation's till", [&] { return order(sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 8000)); },
       [&](const std::string& id) {
         // Both ids belong to the other organisation; the refusal is a 404 that names the till.
         return patchPayment(id, {{"paymentStatus", "UNPAID"}, {"shiftId", otherTill.shift}, {"deviceId", otherTill.device}});
       },
       404, "Caisse introuvable"},
      {"collecting at another organisation's till", [&] { return deferredAt(a, analakely); },
       [&](const std::string& id) { return patchPayment(id, pay("CASH", otherTill)); }, 404, "Caisse introuvable"},
      {"collecting at another organisation's shift on this device", [&] { return deferredAt(a, analakely); },
       [&](const std::string& id) { return patchPayment(id, pay("CASH", Till{a.device, otherTill.shift})); }, 404,
       "Période de travail introuvable"},
      {"collecting at a till of a store the caller does not work in", [&] { return deferredAt(a, analakely); },
       [&](const std::string& id) { return patchPayment(id, pay("CASH", g), staff); }, 403,
       "Vous n'avez pas accès à ce magasin"},
  };
  // For each case: build its state, take snapshots, send the change, then check the status, the
  // error text and that both snapshots are as before.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string id = k.order();
    // Taken after k.order(), so the close done in the case's own setup is part of the snapshot and
    // not counted as a change.
    std::string closedBefore = closedTill.shift.empty() ? "" : history(closedTill);
    std::string fp = b.fingerprint();
    auto r = k.change(id);
    EXPECT_EQ(r.status, k.status) << r.body;
    EXPECT_EQ(r.error(), k.error);
    EXPECT_EQ(b.fingerprint(), fp);
    if (!closedTill.shift.empty()) EXPECT_EQ(history(closedTill), closedBefore);
  }
}

// While the shift that received the payment is open, undoing and cancelling are allowed and its figures follow;
// a payment naming the till in hand counts there, whatever the order's store.
TEST_F(MoneyTest, AnOpenShiftFollowsItsPaymentsWhateverTheOrdersStore) {
  // collector is the till named in the payment; credited points to the one of a, b2 and g whose
  // expected cash must rise by 4000, and nullptr means none rises.
  struct Case {
    const char* what;
    std::function<std::string()> order;
    Till collector;
    const Till* credited;  // the till whose drawer takes it (none: no drawer)
  };
  auto deferred = [&](const Till& t, const std::string& store) {
    // Copies t and store into the closure, since the Till{} temporaries passed in are gone by the
    // time a case runs; the order is only made when the case runs, after the before-figures are
    // read.
    return [=, this] { return order(sale(store, t, {{"paymentStatus", "UNPAID"}}, 4000)); };
  };
  // The last two cases name no till: a deferred sale falls back to the shift it was sold in (a),
  // and a web order, having no shift of its own, lands in no drawer.
  std::vector<Case> cases = {
      {"Analakely's web order at the till of Gare", deferred(Till{}, analakely), g, &g},
      {"A's deferred sale at the till of Gare", deferred(a, analakely), g, &g},
      {"a web order of Gare at A", deferred(Till{}, gare), a, &a},
      {"A's deferred sale at B", deferred(a, analakely), b2, &b2},
      {"A's deferred sale with no till named: A", deferred(a, analakely), Till{}, &a},
      {"a web order with no till named: no drawer", deferred(Till{}, analakely), Till{}, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::map<std::string, double> before;
    // Read again for each case, so cash left from earlier cases never counts as a gain.
    for (const Till* t : {&a, &b2, &g}) before[t->shift] = expectedCash(t->shift);
    auto gained = [&](const Till& t) { return expectedCash(t.shift) - before[t.shift]; };
    std::string id = k.order();
    auto r = patchPayment(id, pay("CASH", k.collector));
    ASSERT_EQ(r.status, 200) << r.body;
    // The pointer comparison picks out the credited till: it gains exactly 4000 and every other
    // till gains 0.
    for (const Till* t : {&a, &b2, &g}) EXPECT_EQ(gained(*t), t == k.credited ? 4000 : 0) << t->device;
    // Undone, the cash leaves that drawer; paid again and cancelled, it leaves it too.
    ASSERT_EQ(patchPayment(id, {{"paymentStatus", "UNPAID"}}).status, 200);
    // After the undo every drawer is back to its figure from before the case.
    for (const Till* t : {&a, &b2, &g}) EXPECT_EQ(gained(*t), 0) << t->device;
    ASSERT_EQ(patchPayment(id, pay("CASH", k.collector)).status, 200);
    // Cancelling a paid order hands its cash back from the drawer that took it, so all gains
    // return to zero again.
    auto cancelled = api.patch("/api/orders/" + id + "/status", {{"status", "CANCELLED"}}, admin);
    ASSERT_EQ(cancelled.status, 200) << cancelled.body;
    for (const Till* t : {&a, &b2, &g}) EXPECT_EQ(gained(*t), 0) << t->device;
  }
}

// Five rounds, each with a fresh 8000 order that has no till, collected in cash at a under admin
// and at b2 under staff from two threads at once.
TEST_F(MoneyTest, TwoTillsCollectingOneOrderAtOnceOneIsAnswered) {
  for (int pair = 0; pair < 5; ++pair) {
    SCOPED_TRACE(pair);
    std::string id = order(sale(analakely, Till{}, {{"paymentStatus", "UNPAID"}}, 8000));
    double beforeA = expectedCash(a.shift), beforeB = expectedCash(b2.shift);
    // Both held back before their work, so they reach the database together.
    ASSERT_EQ(api.post("/__test/faults", {{"method", "PATCH"}, {"pattern", "/orders/{id}/payment"}, {"stage", "before"}, {"delayMs", 150}, {"times", 2}}).status, 200);
    Reply ra, rb;
    // Each thread builds its own Api object, and the two threads share no client.
    std::thread ta([&] { ra = Api(b.port()).patch("/api/orders/" + id + "/payment", pay("CASH", a), admin); });
    std::thread tb([&] { rb = Api(b.port()).patch("/api/orders/" + id + "/payment", pay("CASH", b2), staff); });
    ta.join();
    tb.join();
    std::vector<int> statuses = {ra.status, rb.status};
    // Sorted so the check holds whichever thread wins.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{200, 409}));
    // The refused reply is whichever one came back 409; it must carry the already-paid error.
    const Reply& refused = ra.status == 409 ? ra : rb;
    EXPECT_EQ(refused.error(), "Commande déjà payée");
    // The one answered holds the money: 8 000 Ar in one drawer, not in both.
    double gainedA = expectedCash(a.shift) - beforeA, gainedB = expectedCash(b2.shift) - beforeB;
    EXPECT_EQ(gainedA + gainedB, 8000);
    // The sum check alone would accept 4000 in each drawer; this line pins the whole 8000 to the
    // till that was answered 200.
    EXPECT_EQ(ra.status == 200 ? gainedA : gainedB, 8000);
  }
}

TEST_F(MoneyTest, AClosedShiftKeepsItsFiguresAndVariance) {
  std::string paid = order(sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 8000));
  std::string deferred = order(sale(analakely, a, {{"paymentStatus", "UNPAID"}}, 2500));
  ASSERT_EQ(api.post("/api/shifts/" + a.shift + "/movements", {{"type", "OUT"}, {"amount", 500}, {"reason", "Pain"}}, admin).status, 200);
  // Counting 17500 gives a variance of 0: the 8000 cash sale minus the 500 taken out is in the
  // drawer, and the unpaid 2500 is not.
  auto closed = close(a, 17500);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(closed.json["data"]["cashVariance"], 0);
  // The snapshot after the close that every later attempt must leave unchanged.
  std::string at = history(a);
  // Every other way at its money is refused or goes elsewhere.
  EXPECT_EQ(patchPayment(paid, {{"paymentStatus", "UNPAID"}}).status, 409);
  EXPECT_EQ(api.patch("/api/orders/" + paid + "/status", {{"status", "CANCELLED"}}, admin).status, 409);
  EXPECT_EQ(patchPayment(paid, pay("CASH", b2)).status, 409);
  EXPECT_EQ(patchPayment(deferred, pay("CASH", a)).status, 409);  // a closed till takes no payment
  // A closed shift takes no new movement.
  EXPECT_EQ(api.post("/api/shifts/" + a.shift + "/movements", {{"type", "IN"}, {"amount", 1}, {"reason", "x"}}, admin).status, 409);
  ASSERT_EQ(patchPayment(deferred, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}).status, 200);  // no drawer open on A
  // The cancel is allowed: this order's payment went to no drawer, so no closed shift holds it.
  ASSERT_EQ(api.patch("/api/orders/" + deferred + "/status", {{"status", "CANCELLED"}}, admin).status, 200);
  // None of the attempts above reached the closed shift's record, figures or movements.
  EXPECT_EQ(history(a), at);
}

// The same table of keyed writes: the same request again answers the same and does nothing more, another request
// with the key is refused, a lost answer is found again with the key, and without a key each send is a new write.
TEST_F(MoneyTest, EveryMoneyOrStockWriteHonoursItsKey) {
  // Ingredient ids are looked up by name, so the stock cases depend on the seeded names.
  Json ingredients = api.get("/api/stock/ingredients", admin).json["data"];
  std::string farine = Api::idByName(ingredients, "Farine de froment"), pate = Api::idByName(ingredients, "Pâte à crêpe");
  std::string card = api.get("/api/loyalty/cards/code/KR-DEMO002", staff).json["result"]["id"];
  // Adds 200 points to the demo card before the cases run.
  ASSERT_EQ(api.post("/api/loyalty/cards/" + card + "/purchases", {{"amount", 1}, {"points", 200}}, staff).status, 200);
  // An UNPAID 1000 order that the append case adds lines to; it must stay open for every send in
  // that case.
  std::string open = order(sale(analakely, a, {{"paymentStatus", "UNPAID"}}, 1000));
  // pattern is what the fault injection matches, path is the real URL, body(n) gives the n-th
  // request with distinct values, and envelope is the top-level key of the answer.
  struct Case {
    const char* what;
    std::string pattern, path;
    std::string token;
    std::function<Json(int)> body;  // the n-th distinct request
    const char* envelope;
  };
  std::vector<Case> cases = {
      {"sale", "/orders", "/api/orders", admin,
       [&](int n) { return sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 1000 + n); }, "data"},
      {"append", "/orders/{id}/items", "/api/orders/" + open + "/items", staff,
       [&](int n) { return Json{{"items", {line("Café", 2000 + n), line("Thé", 1500)}}}; }, "data"},
      {"cash movement", "/shifts/{id}/movements", "/api/shifts/" + a.shift + "/movements", staff,
       [&](int n) { return Json{{"type", "IN"}, {"amount", 20000 + n}, {"reason", "Monnaie"}}; }, "data"},
      {"loyalty purchase", "/loyalty/cards/{id}/purchases", "/api/loyalty/cards/" + card + "/purchases", staff,
       [&](int n) { return Json{{"amount", 5000 + n}, {"points", 1}, {"note", "Vente"}}; }, "result"},
      {"reward validation", "/loyalty/cards/{id}/rewards/validate", "/api/loyalty/cards/" + card + "/rewards/validate", staff,
       [&](int n) { return n == 0 ? Json::object() : Json{{"note", n}}; }, "result"},
      {"restock", "/stock/restock", "/api/stock/restock", staff,
       [&](int n) { return Json{{"storeId", analakely}, {"ingredientId", farine}, {"quantity", 1 + n}, {"unit", "kg"}}; }, "data"},
      {"adjustment", "/stock/adjust", "/api/stock/adjust", admin,
       [&](int n) { return Json{{"storeId", analakely}, {"ingredientId", farine}, {"newQuantity", 100 + n}, {"unit", "g"}, {"note", "Inventaire"}}; }, "data"},
      {"loss", "/stock/loss", "/api/stock/loss", admin,
       [&](int n) { return Json{{"storeId", analakely}, {"ingredientId", farine}, {"quantity", 10 + n}, {"unit", "g"}, {"reason", "Renversé"}}; }, "data"},
      {"production", "/stock/ingredients/{ingredientId}/produce", "/api/stock/ingredients/" + pate + "/produce", staff,
       [&](int n) { return Json{{"storeId", analakely}, {"ingredientId", pate}, {"quantity", 100 + n}, {"unit", "ml"}}; }, "data"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The key contains the case name, so no case replays another case's key.
    std::string key = std::string("key-") + k.what;
    auto send = [&](const Json& body, const std::string& withKey) {
      httplib::Headers h;
      if (!withKey.empty()) h.emplace("Idempotency-Key", withKey);
      // The raw call lets the Idempotency-Key header be set or left out.
      return api.raw("POST", k.path, body.dump(), k.token, h);
    };
    auto first = send(k.body(0), key);
    ASSERT_EQ(first.status, 200) << first.body;
    std::string fp = b.fingerprint();
    // The same body with the same key must answer exactly the first reply and write nothing.
    auto again = send(k.body(0), key);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json, first.json);
    EXPECT_EQ(b.fingerprint(), fp);
    // Reusing the key with other values is refused 422 and must leave everything as it was.
    auto reused = send(k.body(1), key);
    EXPECT_EQ(reused.status, 422) << reused.body;
    EXPECT_EQ(reused.error(), "Cette demande a déjà été enregistrée avec d'autres valeurs");
    EXPECT_EQ(b.fingerprint(), fp);

    // The answer is lost after the write: the retry with the key answers it, and nothing is written twice.
    ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", k.pattern}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
    // A fresh key: the fault answers 500 after the commit, and the changed fingerprint below shows
    // that the write did happen.
    EXPECT_EQ(send(k.body(2), key + "-lost").status, 500);
    std::string written = b.fingerprint();
    EXPECT_NE(written, fp);
    // The retry with the same key recovers the lost answer, in its envelope, without writing
    // again.
    auto retried = send(k.body(2), key + "-lost");
    EXPECT_EQ(retried.status, 200) << retried.body;
    EXPECT_TRUE(retried.json.contains(k.envelope));
    EXPECT_EQ(b.fingerprint(), written);

    // Without a key, each send is a write of its own.
    ASSERT_EQ(send(k.body(3), "").status, 200);
    // Taken after the first keyless send; the second identical send must change the fingerprint
    // again.
    std::string once = b.fingerprint();
    ASSERT_EQ(send(k.body(3), "").status, 200);
    EXPECT_NE(b.fingerprint(), once);
  }
}

TEST_F(MoneyTest, AKeyedReplayNeedsTheStoreItWroteTo) {
  // A keyed cash movement by staff, then staff is removed from analakely; replaying the key must
  // be refused 403 and not answered from the stored reply.
  Json move = {{"type", "OUT"}, {"amount", 3000}, {"reason", "Citrons"}};
  std::string path = "/api/shifts/" + a.shift + "/movements";
  ASSERT_EQ(api.raw("POST", path, move.dump(), staff, {{"Idempotency-Key", "m-1"}}).status, 200);
  ASSERT_EQ(api.del("/api/stores/" + analakely + "/users/" + staffId, admin).status, 200);
  std::string fp = b.fingerprint();
  auto r = api.raw("POST", path, move.dump(), staff, {{"Idempotency-Key", "m-1"}});
  EXPECT_EQ(r.status, 403) << r.body;
  // The refusal carries no data envelope, so the earlier answer is not handed out.
  EXPECT_FALSE(r.json.contains("data"));
  EXPECT_EQ(b.fingerprint(), fp);
}

TEST_F(MoneyTest, ATillReadsTheOrderOfItsSaleKey) {
  Json body = sale(analakely, a, {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, 6000);
  // The fault answers 500 after the sale is committed; the till then finds its order through the
  // key.
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/orders"}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
  EXPECT_EQ(api.raw("POST", "/api/orders", body.dump(), staff, {{"Idempotency-Key", "sale-1"}}).status, 500);
  auto found = api.get("/api/orders/by-key/sale-1", staff);
  ASSERT_EQ(found.status, 200) << found.body;
  std::string id = found.json["data"]["id"];
  // The by-key answer must equal a plain read of the same order.
  EXPECT_EQ(found.json, api.get("/api/orders/" + id, staff).json);
  EXPECT_EQ(found.json["data"]["total"], 6000);
  // Selling again with the key makes nothing more.
  std::string fp = b.fingerprint();
  // Selling again with the key answers the same order id.
  EXPECT_EQ(api.raw("POST", "/api/orders", body.dump(), staff, {{"Idempotency-Key", "sale-1"}}).json["data"]["id"], id);
  EXPECT_EQ(b.fingerprint(), fp);

  // A keyed movement whose key belongs to no sale, looked up below.
  ASSERT_EQ(api.raw("POST", "/api/shifts/" + a.shift + "/movements", Json{{"type", "IN"}, {"amount", 1}, {"reason", "x"}}.dump(), staff,
                    {{"Idempotency-Key", "move-1"}}).status, 200);
  // Each lookup is a 404 with the same text: an unknown key, a key asked for under another caller,
  // and a key that made no sale.
  for (const auto& [key, token] : std::vector<std::pair<std::string, std::string>>{
           {"unknown", staff}, {"sale-1", admin} /* the key is its caller's own */, {"move-1", staff} /* not a sale */}) {
    auto r = api.get("/api/orders/by-key/" + key, token);
    EXPECT_EQ(r.status, 404) << key;
    EXPECT_EQ(r.error(), "Aucune commande enregistrée avec cette clé") << key;
  }
  ASSERT_EQ(api.del("/api/stores/" + analakely + "/users/" + staffId, admin).status, 200);
  // Once removed from the store, staff is refused 403 even for its own key.
  EXPECT_EQ(api.get("/api/orders/by-key/sale-1", staff).status, 403);
}

TEST_F(MoneyTest, AnAppendAnswersTheLinesItMade) {
  std::string id = order(sale(analakely, a, {{"paymentStatus", "UNPAID"}}, 1000));
  // The two identical Café lines mean the answer's ids must tell apart lines with the same
  // content.
  Json mine = {{"items", {line("Café", 2000), line("Café", 2000), line("Jus", 3000)}}};
  auto first = api.raw("POST", "/api/orders/" + id + "/items", mine.dump(), staff, {{"Idempotency-Key", "add-1"}});
  ASSERT_EQ(first.status, 200) << first.body;
  // Another till appends in between.
  ASSERT_EQ(api.post("/api/orders/" + id + "/items", {{"items", {line("Café", 2000)}}}, admin).status, 200);
  auto replay = api.raw("POST", "/api/orders/" + id + "/items", mine.dump(), staff, {{"Idempotency-Key", "add-1"}});
  ASSERT_EQ(replay.status, 200) << replay.body;
  Json ids = first.json["data"]["appendedItemIds"];
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(replay.json["data"]["appendedItemIds"], ids);
  Json items = api.get("/api/orders/" + id, staff).json["data"]["items"];
  // One first line, three appended, one from the other till: five lines.
  ASSERT_EQ(items.size(), 5u);
  // Its lines, in the order sent: not the first line, nor the other till's.
  for (size_t k = 0; k < 3; ++k) {
    // The k + 1 offset skips the sale's first line, and the other till's line comes after these
    // three.
    EXPECT_EQ(items[k + 1]["id"], ids[k]);
    EXPECT_EQ(items[k + 1]["name"], mine["items"][k]["name"]);
  }
  // appendedItemIds belongs only to the append answer, never to the order itself.
  EXPECT_FALSE(api.get("/api/orders/" + id, staff).json["data"].contains("appendedItemIds"));
}

TEST_F(MoneyTest, AWebOrderKeepsItsDeliveryAddressAndFee) {
  Json web = sale(analakely, Till{}, {{"paymentStatus", "UNPAID"}}, 12000);
  web["type"] = "DELIVERY";
  web["deliveryAddress"] = "Lot II J 45, Ivandry";
  web["deliveryFee"] = 3000;
  // 12000 in lines, 500 in packaging and 3000 for delivery make the 15500 total sent.
  web["total"] = 12000 + 500 + 3000;  // lines, packaging, delivery
  auto r = api.post("/api/orders", web, admin);
  ASSERT_EQ(r.status, 200) << r.body;
  std::string id = r.json["data"]["id"];
  // Checked in the create answer, a single read and the first order of the list; the last relies
  // on the list putting this order first.
  for (const Json& o : {r.json["data"], api.get("/api/orders/" + id, admin).json["data"], api.get("/api/orders?limit=1", admin).json["data"][0]}) {
    EXPECT_EQ(o["deliveryAddress"], "Lot II J 45, Ivandry");
    EXPECT_EQ(o["deliveryFee"], 3000);
    EXPECT_EQ(o["packagingTotal"], 500);
    EXPECT_EQ(o["total"], 15500);
  }
  struct Case {
    Json fee;
    double total;
    std::string error;
  };
  // Each variant is refused 400 with its own text.
  for (const auto& k : std::vector<Case>{{-1, 11999, "Frais de livraison invalides"},
                                         {"3000", 15000, "Type invalide pour deliveryFee : nombre attendu"},
                                         {3000, 14000, "Total incohérent : attendu 15000, reçu 14000"}}) {
    Json body = web;
    body["deliveryFee"] = k.fee;
    body["total"] = k.total;
    // The fingerprint after a refused create must be unchanged, so a bad order writes nothing.
    std::string fp = b.fingerprint();
    auto bad = api.post("/api/orders", body, admin);
    EXPECT_EQ(bad.status, 400) << k.fee;
    EXPECT_EQ(bad.error(), k.error);
    EXPECT_EQ(b.fingerprint(), fp);
  }
}

}  // namespace

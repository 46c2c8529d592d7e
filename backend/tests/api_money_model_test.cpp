// A seeded random run against the real back-end: three tills on two stores open, sell, defer, collect elsewhere,
// undo, cancel, move cash, append and close, each write sometimes sent twice, with and without its key, or with its
// answer lost. A model beside it holds what each drawer physically took. After every step each open shift's expected
// cash is its drawer, a closed shift's history is what it was at its close, a refused request changed nothing and a
// key made one effect. MONEY_MODEL_SEED picks another run; a failure prints the seed and the steps that led to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "support/tills.hpp"

namespace {

constexpr int kSteps = 400;
constexpr unsigned kDefaultSeed = 31;

struct ShiftModel {
  std::string id;
  int till = 0;
  bool open = true;
  double drawer = 0;    // what the drawer physically holds
  std::string history;  // its record, figures and movements at its close
};

struct OrderModel {
  std::string id, store;
  double total = 0;
  bool paid = false, cancelled = false;
  double cash = 0;                       // the cash of its payment
  std::optional<std::string> credited;   // the shift its payment went to
  std::optional<std::string> ownShift;   // the shift it was sold in
  std::string device;                    // the till it was sold at (none: a web order)
};

// One keep-alive connection: several thousand requests in a few seconds.
class Link {
 public:
  explicit Link(int port) : cli_("127.0.0.1", port) {
    cli_.set_keep_alive(true);
    cli_.set_tcp_nodelay(true);
    cli_.set_read_timeout(30, 0);
  }
  Reply send(const std::string& method, const std::string& path, const Json& body, const std::string& token,
             const std::string& key = "") {
    httplib::Headers h = {{"Authorization", "Bearer " + token}};
    if (!key.empty()) h.emplace("Idempotency-Key", key);
    std::string text = body.is_null() ? "" : body.dump();
    if (method == "GET") return toReply(cli_.Get(path, h));
    if (method == "POST") return toReply(cli_.Post(path, h, text, "application/json"));
    return toReply(cli_.Patch(path, h, text, "application/json"));
  }

 private:
  httplib::Client cli_;
};

class MoneyModel : public TillsTest {
 protected:
  unsigned seed = [] {
    const char* s = std::getenv("MONEY_MODEL_SEED");
    return s && *s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : kDefaultSeed;
  }();
  std::mt19937 rng{seed};
  Link link{b.port()};
  std::vector<std::string> tillStore = {analakely, analakely, gare};
  std::vector<std::string> devices;
  std::vector<std::optional<size_t>> current;  // each till's open shift, by its place in `shifts`
  std::vector<ShiftModel> shifts;
  std::vector<OrderModel> orders;
  std::vector<std::string> log;
  int keyCount = 0;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
  double amount(int from, int to) { return 100.0 * (from + pick(to - from + 1)); }
  std::string newKey() { return "intent-" + std::to_string(++keyCount); }
  void note(const std::string& what) { log.push_back(std::to_string(log.size()) + ": " + what); }

  std::vector<int> openTills() {
    std::vector<int> out;
    for (int t = 0; t < 3; ++t)
      if (current[t]) out.push_back(t);
    return out;
  }
  ShiftModel& shiftOf(int till) { return shifts[*current[till]]; }
  ShiftModel* shiftById(const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (auto& s : shifts)
      if (s.id == *id) return &s;
    return nullptr;
  }
  bool isOpen(const std::optional<std::string>& id) {
    ShiftModel* s = shiftById(id);
    return s && s->open;
  }

  // Sends a request the model expects `status` for; a refusal must change nothing, and `error` is its text.
  Reply expect(const std::string& method, const std::string& path, const Json& body, int status,
               const std::string& error = "", const std::string& key = "") {
    std::string before = status == 200 ? "" : b.fingerprint();
    Reply r = link.send(method, path, body, admin, key);
    EXPECT_EQ(r.status, status) << method << " " << path << " " << body.dump() << " → " << r.body;
    if (!error.empty()) EXPECT_EQ(r.error(), error) << path;
    if (status != 200) EXPECT_EQ(b.fingerprint(), before) << "a refused " << method << " " << path << " changed something";
    return r;
  }

  // A keyed write: sent once with its key or without one, or twice with its key (the second answers the same and
  // does nothing), or with its answer lost after the write and sent again with its key. Answers the reply the till
  // ends up with.
  Reply keyedWrite(const std::string& path, const std::string& pattern, const Json& body) {
    int way = pick(6);
    std::string key = way == 3 ? "" : newKey();
    if (way == 0) {
      EXPECT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", pattern}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
      EXPECT_EQ(link.send("POST", path, body, admin, key).status, 500) << path;
      note("  answer lost, sent again with its key");
    }
    std::string written = way == 0 ? b.fingerprint() : "";
    Reply r = link.send("POST", path, body, admin, key);
    EXPECT_EQ(r.status, 200) << path << " " << body.dump() << " → " << r.body;
    if (way == 0) EXPECT_EQ(b.fingerprint(), written) << "the retry of a lost " << path << " wrote again";
    if (way == 1 || way == 2) {
      std::string fp = b.fingerprint();
      Reply again = link.send("POST", path, body, admin, key);
      EXPECT_EQ(again.status, 200) << again.body;
      EXPECT_EQ(again.json, r.json) << "a replay answered another answer";
      EXPECT_EQ(b.fingerprint(), fp) << "a replay of " << path << " wrote again";
      note("  sent twice with its key");
    }
    return r;
  }

  void openTill(int t) {
    double opening = amount(0, 500);
    Reply r = expect("POST", "/api/shifts", {{"deviceId", devices[t]}, {"storeId", tillStore[t]}, {"openingCash", opening}}, 200);
    shifts.push_back(ShiftModel{r.json["data"]["id"], t, true, opening, ""});
    current[t] = shifts.size() - 1;
    note("till " + std::to_string(t) + " opens with " + std::to_string(opening));
  }

  void sell(int t, bool deferred) {
    double total = amount(5, 200);
    Json payment;
    double cash = 0;
    int kind = pick(3);
    if (deferred) {
      payment = {{"paymentStatus", "UNPAID"}};
    } else if (kind == 0) {
      payment = {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}};
      cash = total;
    } else if (kind == 1) {
      const char* methods[] = {"MVOLA", "ORANGE_MONEY", "CARD"};
      payment = {{"paymentStatus", "PAID"}, {"paymentMethod", methods[pick(3)]}};
    } else {
      cash = 100.0 * pick(static_cast<int>(total / 100) + 1);
      Json parts = Json::array();
      if (cash > 0) parts.push_back({{"method", "CASH"}, {"amount", cash}});
      if (total - cash > 0) parts.push_back({{"method", "CARD"}, {"amount", total - cash}});
      payment = {{"paymentStatus", "PAID"}, {"payments", parts}};
    }
    ShiftModel& s = shiftOf(t);
    Json body = sale(tillStore[t], Till{devices[t], s.id}, payment, total);
    note("till " + std::to_string(t) + (deferred ? " defers " : " sells ") + std::to_string(total) + " (cash " + std::to_string(cash) + ")");
    // Twice without a key: two sales, as the cashier asked.
    int times = chance(0.1) ? 2 : 1;
    for (int n = 0; n < times; ++n) {
      Reply r = keyedWrite("/api/orders", "/orders", body);
      OrderModel o{r.json["data"]["id"], tillStore[t], total, !deferred, false, cash, std::nullopt, s.id, devices[t]};
      if (!deferred) {
        o.credited = s.id;
        s.drawer += cash;
      }
      orders.push_back(o);
    }
  }

  void webOrder() {
    std::string store = chance(0.5) ? analakely : gare;
    double price = amount(10, 150), fee = amount(0, 30);
    Reply r = expect("POST", "/__test/orders",
                     {{"organization", "creperie-du-port"}, {"type", "DELIVERY"}, {"paymentStatus", "UNPAID"}, {"storeId", store},
                      {"deliveryFee", fee}, {"deliveryAddress", "Rue 1"}, {"items", {{{"name", "Crêpe"}, {"price", price}, {"quantity", 1}}}}},
                     200);
    orders.push_back(OrderModel{r.json["order"]["id"], store, price + fee, false, false, 0, std::nullopt, std::nullopt, ""});
    note("web order " + std::to_string(price + fee) + (store == gare ? " at Gare" : " at Analakely"));
  }

  void collect(OrderModel& o, std::optional<int> at) {
    std::string method = at ? (chance(0.6) ? "CASH" : "MVOLA") : (chance(0.5) ? "CARD" : "MVOLA");
    Json body = {{"paymentStatus", "PAID"}, {"paymentMethod", method}};
    if (at) {
      body["shiftId"] = shiftOf(*at).id;
      body["deviceId"] = devices[*at];
    }
    note("collect " + std::to_string(o.total) + " in " + method + (at ? " at till " + std::to_string(*at) : " with no till"));
    std::string path = "/api/orders/" + o.id + "/payment";
    onceOrTwice([&] {  // a second till, or the same one again, on a stale sheet
      if (o.cancelled) {
        expect("PATCH", path, body, 409, "Une commande annulée ne peut pas être encaissée");
      } else if (o.paid) {
        expect("PATCH", path, body, 409, "Commande déjà payée");
      } else {
        expect("PATCH", path, body, 200);
        std::optional<std::string> to;
        if (at) {
          to = shiftOf(*at).id;
        } else if (isOpen(o.ownShift)) {
          to = o.ownShift;
        } else {
          for (auto& s : shifts)
            if (s.open && devices[s.till] == o.device) to = s.id;
        }
        o.paid = true;
        o.credited = to;
        o.cash = method == "CASH" ? o.total : 0;
        // The drawer of a till that collects takes the cash; with no till named only other methods are taken.
        if (ShiftModel* s = shiftById(to)) s->drawer += o.cash;
      }
    });
  }

  // Paid into a shift that is closed since: that money stays where it is.
  bool heldByAClose(const OrderModel& o) { return o.paid && o.credited && !isOpen(o.credited); }
  // The payment handed back to the customer out of the drawer that took it.
  void handBack(OrderModel& o) {
    if (ShiftModel* s = o.paid ? shiftById(o.credited) : nullptr) s->drawer -= o.cash;
  }
  // Once, or twice as from a stale sheet.
  void onceOrTwice(const std::function<void()>& send) {
    for (int n = chance(0.2) ? 2 : 1; n > 0; --n) send();
  }

  void undo(OrderModel& o) {
    note("undo the payment of " + std::to_string(o.total));
    std::string path = "/api/orders/" + o.id + "/payment";
    Json body = {{"paymentStatus", "UNPAID"}};
    onceOrTwice([&] {
      if (o.cancelled) {
        expect("PATCH", path, body, 409, "Une commande annulée ne peut pas être encaissée");
      } else if (heldByAClose(o)) {
        expect("PATCH", path, body, 409,
               "Ce paiement a été encaissé dans une période de travail déjà fermée : une caisse fermée ne change plus, "
               "le paiement ne peut pas être annulé");
      } else {
        expect("PATCH", path, body, 200);
        handBack(o);
        o.paid = false;
        o.credited.reset();
        o.cash = 0;
      }
    });
  }

  void cancel(OrderModel& o) {
    note("cancel " + std::to_string(o.total) + (o.paid ? " (paid)" : ""));
    std::string path = "/api/orders/" + o.id + "/status";
    Json body = {{"status", "CANCELLED"}};
    onceOrTwice([&] {
      if (o.cancelled) {
        expect("PATCH", path, body, 409, "Seule une commande en attente peut être annulée");
      } else if (heldByAClose(o)) {
        expect("PATCH", path, body, 409,
               "Cette commande a été encaissée dans une période de travail déjà fermée : une caisse fermée ne change "
               "plus, la commande ne peut pas être annulée");
      } else {
        expect("PATCH", path, body, 200);
        handBack(o);
        o.cancelled = true;
      }
    });
  }

  void move(ShiftModel& s) {
    bool in = chance(0.5);
    double value = amount(1, 100);
    Json body = {{"type", in ? "IN" : "OUT"}, {"amount", value}, {"reason", in ? "Monnaie" : "Fournisseur"}};
    std::string path = "/api/shifts/" + s.id + "/movements";
    note(std::string(in ? "cash in " : "cash out ") + std::to_string(value) + (s.open ? "" : " on a closed shift"));
    if (!s.open) {
      expect("POST", path, body, 409, "Cette période de travail est fermée", newKey());
      return;
    }
    // Twice as two intents (the cashier made two movements): both count.
    for (int n = chance(0.1) ? 2 : 1; n > 0; --n) {
      keyedWrite(path, "/shifts/{id}/movements", body);
      s.drawer += in ? value : -value;
    }
  }

  void append(OrderModel& o) {
    double price = amount(5, 50);
    Json body = {{"items", {line("Café", price), line("Thé", 500, 2)}}};
    std::string path = "/api/orders/" + o.id + "/items";
    note("append " + std::to_string(price + 1000) + " to " + std::to_string(o.total));
    if (o.paid || o.cancelled) {
      expect("POST", path, body, 409, "Cette commande n'est plus ouverte (payée ou annulée)", newKey());
      return;
    }
    for (int n = chance(0.1) ? 2 : 1; n > 0; --n) {
      Reply r = keyedWrite(path, "/orders/{id}/items", body);
      EXPECT_EQ(r.json["data"]["appendedItemIds"].size(), 2u);
      EXPECT_EQ(r.json["data"]["total"], o.total + price + 1000);
      o.total += price + 1000;
    }
  }

  void closeTill(int t) {
    ShiftModel& s = shiftOf(t);
    const double gaps[] = {0, 0, 0, -500, 1000};
    double counted = std::max(0.0, s.drawer + gaps[pick(5)]);
    note("till " + std::to_string(t) + " closes counting " + std::to_string(counted) + " for " + std::to_string(s.drawer));
    Reply r = expect("PATCH", "/api/shifts/" + s.id + "/close", {{"closingCash", counted}}, 200);
    EXPECT_NEAR(r.json["data"]["cashVariance"].get<double>(), counted - s.drawer, 0.001);
    if (chance(0.2)) expect("PATCH", "/api/shifts/" + s.id + "/close", {{"closingCash", counted}}, 409, "Cette période de travail est déjà fermée");
    s.open = false;
    s.history = history(s.id, allShifts());
    current[t].reset();
  }

  // Every shift's record, by id.
  std::map<std::string, Json> allShifts() {
    std::map<std::string, Json> out;
    Json list = link.send("GET", "/api/shifts", nullptr, admin).json["data"];
    for (const auto& x : list) out[x["id"]] = x;
    return out;
  }

  // What the history shows of a shift: its record, its figures and its movements.
  std::string history(const std::string& id, const std::map<std::string, Json>& records) {
    auto record = records.find(id);
    return (record == records.end() ? std::string("none") : record->second.dump()) +
           link.send("GET", "/api/shifts/" + id + "/stats", nullptr, admin).body +
           link.send("GET", "/api/shifts/" + id + "/movements", nullptr, admin).body;
  }

  void check() {
    auto records = allShifts();
    for (const auto& s : shifts) {
      if (!s.open) {
        EXPECT_EQ(history(s.id, records), s.history) << "closed shift of till " << s.till << " changed";
        continue;
      }
      EXPECT_EQ(records[s.id]["status"], "OPEN");
      // Expected cash as the closing screen works it out: float + cash sales + cash in − cash out.
      double expected = records[s.id]["openingCash"].get<double>();
      Json stats = link.send("GET", "/api/shifts/" + s.id + "/stats", nullptr, admin).json["data"];
      expected += stats["byPayment"].value("CASH", 0.0);
      Json moves = link.send("GET", "/api/shifts/" + s.id + "/movements", nullptr, admin).json["data"];
      for (const auto& m : moves) expected += (m["type"] == "IN" ? 1 : -1) * m["amount"].get<double>();
      EXPECT_NEAR(expected, s.drawer, 0.001) << "shift of till " << s.till << " expects another cash than its drawer";
    }
  }

  // Any order that matches, else none.
  OrderModel* anyOrder(const std::function<bool(const OrderModel&)>& fits) {
    std::vector<OrderModel*> fit;
    for (auto& o : orders)
      if (fits(o)) fit.push_back(&o);
    return fit.empty() ? nullptr : fit[pick(static_cast<int>(fit.size()))];
  }

  void step() {
    auto open = openTills();
    int kind = pick(20);
    auto unpaid = [](const OrderModel& o) { return !o.paid && !o.cancelled; };
    if (open.size() < 3 && (open.empty() || kind < 2)) {
      std::vector<int> closed;
      for (int t = 0; t < 3; ++t)
        if (!current[t]) closed.push_back(t);
      openTill(closed[pick(static_cast<int>(closed.size()))]);
      return;
    }
    int t = open[pick(static_cast<int>(open.size()))];
    if (kind < 6) return sell(t, false);
    if (kind < 8) return sell(t, true);
    if (kind < 9) return webOrder();
    if (kind < 12) {
      // Mostly an order still to collect; sometimes one a stale sheet still shows as unpaid.
      OrderModel* o = chance(0.8) ? anyOrder(unpaid) : anyOrder([](const OrderModel&) { return true; });
      if (o) collect(*o, chance(0.85) ? std::optional<int>(t) : std::nullopt);
      return;
    }
    if (kind < 13) {
      auto paid = [](const OrderModel& o) { return o.paid; };
      if (OrderModel* o = chance(0.85) ? anyOrder(paid) : anyOrder([](const OrderModel&) { return true; })) undo(*o);
      return;
    }
    if (kind < 14) {
      if (OrderModel* o = anyOrder([](const OrderModel&) { return true; })) cancel(*o);
      return;
    }
    if (kind < 16) {
      ShiftModel* s = &shiftOf(t);
      if (chance(0.1)) {
        for (auto& x : shifts)
          if (!x.open) s = &x;
      }
      return move(*s);
    }
    if (kind < 18) {
      if (OrderModel* o = chance(0.9) ? anyOrder(unpaid) : anyOrder([](const OrderModel&) { return true; })) append(*o);
      return;
    }
    closeTill(t);
  }
};

TEST_F(MoneyModel, DrawersFollowWhatTheyTookAndClosedShiftsNeverChange) {
  for (int t = 0; t < 3; ++t)
    devices.push_back(api.post("/api/devices/register", {{"deviceKey", "model-" + std::to_string(t)}, {"storeId", tillStore[t]}, {"name", "Caisse " + std::to_string(t)}}, admin).json["data"]["id"]);
  current.assign(3, std::nullopt);
  try {
    for (int n = 0; n < kSteps && !HasFailure(); ++n) {
      step();
      check();
    }
    // Close every till at last: each variance is what was counted against what its drawer holds.
    for (int t : openTills())
      if (!HasFailure()) closeTill(t);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected answer: " << e.what();
  }
  if (HasFailure()) {
    std::ostringstream steps;
    for (size_t k = log.size() > 25 ? log.size() - 25 : 0; k < log.size(); ++k) steps << "\n  " << log[k];
    ADD_FAILURE() << "seed " << seed << " (run again with MONEY_MODEL_SEED=" << seed << "), last steps:" << steps.str();
  }
}

}  // namespace

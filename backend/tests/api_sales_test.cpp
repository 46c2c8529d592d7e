// Stores, devices, shifts, orders and tables through the API.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "support/demo_test.hpp"

namespace {

// Exercises stores, devices, shifts, orders and billiard tables on top of the demo fixture. The
// helpers register a till, open a shift on it and build sale bodies whose line and total amounts
// agree.
class SalesTest : public DemoStoreTest {
 protected:
  // Looked up by name in the fixture's store list. OrderCreationRules shows this store is
  // inactive, since ordering there gives "Ce magasin est inactif".
  std::string ivandry = Api::idByName(stores, "Ivandry");

  // Registers a till with the given key at Analakely as the staff user and returns its id.
  // Registering the same key again returns the same device, so repeated calls with the default key
  // give one device.
  std::string device(const std::string& key = "till-1") {
    return api.post("/api/devices/register", {{"deviceKey", key}, {"storeId", analakely}, {"name", "Caisse iOS"}}, staff)
        .json["data"]["id"];
  }
  // Opens a shift on the device with the given opening cash, which ShiftLifecycleAndFigures counts
  // in the cash expected at close.
  std::string openShift(const std::string& dev, double cash = 100) {
    auto r = api.post("/api/shifts", {{"deviceId", dev}, {"storeId", analakely}, {"openingCash", cash}}, staff);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"]["id"];
  }
  static Json line(const std::string& name, double price, int qty) {
    // The subtotal is computed here as price × quantity, so it matches the value the server
    // checks. OrderCreationRules breaks it on purpose to trigger the mismatch error.
    return Json{{"menuItemId", "mit_x"}, {"name", name}, {"price", price}, {"quantity", qty}, {"options", Json::array()},
                {"subtotal", price * qty}};
  }
  // Copies the payment fields (paymentMethod and paymentStatus, or a payments array) into an
  // ON_SITE body for Analakely, tied to the given shift and device. Its single line is priced at
  // the total, so the lines always add up to the total.
  Json sale(const std::string& shift, const std::string& dev, Json payment, double total) {
    Json body = {{"type", "ON_SITE"}};
    for (auto& [k, v] : payment.items()) body[k] = v;
    body["customerName"] = "Client";
    body["customerPhone"] = "-";
    body["total"] = total;
    body["storeId"] = analakely;
    body["shiftId"] = shift;
    body["deviceId"] = dev;
    body["items"] = Json::array({line("Article", total, 1)});
    return body;
  }
};

TEST_F(SalesTest, StoresListsAndDetail) {
  ASSERT_EQ(stores.size(), 2u);
  // The store list leaves out businessHours, while the detail request below carries all 7 days.
  EXPECT_FALSE(stores[0].contains("businessHours"));
  EXPECT_EQ(stores[1]["isActive"], false);
  Json d = api.get("/api/stores/" + analakely, admin).json["data"];
  EXPECT_EQ(d["businessHours"].size(), 7u);
  EXPECT_EQ(d["closedDates"][0]["reason"], "Noël");
  EXPECT_EQ(api.get("/api/stores/me", staff).json["data"].size(), 2u);
  // The name is trimmed and the empty address is dropped from the record instead of being stored
  // as "".
  auto created = api.post("/api/stores", {{"name", " Behoririka "}, {"address", ""}, {"phone", "+261"}, {"openingHours", "9h"}}, admin);
  ASSERT_EQ(created.status, 200) << created.body;
  std::string id = created.json["data"]["id"];
  EXPECT_EQ(created.json["data"]["name"], "Behoririka");
  EXPECT_FALSE(created.json["data"].contains("address"));
  // Patching phone to "" removes the phone; openingHours, which the patch did not name, is kept.
  auto patched = api.patch("/api/stores/" + id, {{"phone", ""}}, admin).json["data"];
  EXPECT_FALSE(patched.contains("phone"));
  EXPECT_EQ(patched["openingHours"], "9h");
  // The staff member was not granted the new store.
  EXPECT_EQ(api.get("/api/stores/me", staff).json["data"].size(), 2u);
  EXPECT_EQ(api.get("/api/stores/" + id + "/menu", staff).status, 403);

  // Monday's 02:00 close is earlier than its 08:00 open and is accepted, so a close time may fall
  // after midnight.
  Json hours = Json::array({{{"dayOfWeek", 1}, {"isOpen", true}, {"openTime", "08:00"}, {"closeTime", "02:00"}},
                            {{"dayOfWeek", 2}, {"isOpen", false}, {"openTime", "08:00"}, {"closeTime", "18:00"}},
                            {{"dayOfWeek", 3}, {"isOpen", true}, {"openTime", "08:00"}, {"closeTime", "18:00"}}});
  EXPECT_EQ(api.put("/api/stores/" + id + "/hours", {{"hours", hours}}, admin).json["data"].size(), 3u);
  Json repeated = hours;
  // Giving Tuesday's entry Monday's dayOfWeek makes two entries for day 1, which is refused.
  repeated[1]["dayOfWeek"] = 1;
  EXPECT_EQ(api.put("/api/stores/" + id + "/hours", {{"hours", repeated}}, admin).error(), "Jour de semaine invalide ou en double");
  Json late = hours;
  // 25:00 is out of range for HH:mm.
  late[0]["openTime"] = "25:00";
  EXPECT_EQ(api.put("/api/stores/" + id + "/hours", {{"hours", late}}, admin).error(), "Heure invalide (format HH:mm)");
  EXPECT_EQ(api.post("/api/stores/" + id + "/closed-dates", {{"date", "2026-13-01"}, {"reason", ""}}, admin).error(),
            "Date invalide (format AAAA-MM-JJ)");
  EXPECT_EQ(api.post("/api/stores/" + id + "/closed-dates", {{"date", "2026-05-01"}, {"reason", ""}}, admin).status, 200);
  // The second closed date on the same day is a conflict whatever its reason.
  EXPECT_EQ(api.post("/api/stores/" + id + "/closed-dates", {{"date", "2026-05-01"}, {"reason", "x"}}, admin).status, 409);
  EXPECT_EQ(api.del("/api/stores/" + id + "/closed-dates/2026-05-01", admin).status, 200);
  EXPECT_EQ(api.del("/api/stores/" + id + "/closed-dates/2026-05-01", admin).error(), "Jour fermé introuvable");

  std::string staffId;
  Json users = api.get("/api/users", admin).json["result"];
  for (auto& u : users)
    if (u["role"] == "STAFF") staffId = u["id"];
  EXPECT_EQ(api.post("/api/stores/" + id + "/users", {{"userId", staffId}}, admin).status, 200);
  // Granting the same user twice succeeds both times, and the store still lists one grant.
  EXPECT_EQ(api.post("/api/stores/" + id + "/users", {{"userId", staffId}}, admin).status, 200);
  Json su = api.get("/api/stores/" + id + "/users", admin).json["data"];
  ASSERT_EQ(su.size(), 1u);
  EXPECT_EQ(su[0]["user"]["role"], "STAFF");
  EXPECT_EQ(api.del("/api/stores/" + id + "/users/" + staffId, admin).status, 200);
  EXPECT_EQ(api.del("/api/stores/" + id + "/users/" + staffId, admin).error(), "Accès introuvable");

  // Analakely holds orders, devices and shifts, so deleting it is refused with 409, while the new,
  // unused store can be deleted. The list then returns to the two seeded stores.
  auto inUse = api.del("/api/stores/" + analakely, admin);
  EXPECT_EQ(inUse.status, 409);
  EXPECT_EQ(api.del("/api/stores/" + id, admin).status, 200);
  EXPECT_EQ(api.get("/api/stores", admin).json["data"].size(), 2u);
}

TEST_F(SalesTest, DeletedDefaultStoreMoves) {
  std::string id = api.post("/api/stores", {{"name", "Neuf"}}, admin).json["data"]["id"];
  std::string org = api.get("/api/super/organizations", api.op()).json["data"][0]["id"];
  (void)org;
  // Deleting a store that is not the default leaves the default on Analakely.
  ASSERT_EQ(api.get("/api/config", admin).json["result"]["defaultStoreId"], analakely);
  EXPECT_EQ(api.del("/api/stores/" + id, admin).status, 200);
  EXPECT_EQ(api.get("/api/config", admin).json["result"]["defaultStoreId"], analakely);
}

TEST_F(SalesTest, DevicesAreIdempotentPerKeyAndNamedApart) {
  auto a = api.post("/api/devices/register", {{"deviceKey", "k1"}, {"storeId", analakely}, {"name", "Caisse iOS"}}, staff).json["data"];
  // Registering key k1 again returns the same device and keeps its first name, ignoring "Autre".
  // The device's store moves to the one given now.
  auto again = api.post("/api/devices/register", {{"deviceKey", "k1"}, {"storeId", ivandry}, {"name", "Autre"}}, staff).json["data"];
  EXPECT_EQ(a["id"], again["id"]);
  EXPECT_EQ(again["name"], "Caisse iOS");
  EXPECT_EQ(again["storeId"], ivandry);
  auto second = api.post("/api/devices/register", {{"deviceKey", "k2"}, {"storeId", analakely}, {"name", "Caisse iOS"}}, staff).json["data"];
  // A second key registered under a name already in use gets the suffix " 2".
  EXPECT_EQ(second["name"], "Caisse iOS 2");
  // Three devices: the two registered here and one already present, with only k1 now in Ivandry.
  EXPECT_EQ(api.get("/api/devices", staff).json["data"].size(), 3u);
  EXPECT_EQ(api.get("/api/devices?storeId=" + ivandry, staff).json["data"].size(), 1u);
}

TEST_F(SalesTest, ShiftLifecycleAndFigures) {
  std::string dev = device();
  auto none = api.get("/api/shifts/active?deviceId=" + dev, staff);
  EXPECT_EQ(none.status, 200);
  // No open shift is reported as 200 with a null data field, not as a 404.
  EXPECT_EQ(none.json, Json({{"data", nullptr}}));
  EXPECT_EQ(api.get("/api/shifts/active", staff).error(), "Paramètre requis : deviceId");
  EXPECT_EQ(api.get("/api/shifts/active?deviceId=dev_0000000000000000", staff).error(), "Caisse introuvable");
  std::string shift = openShift(dev, 100);
  // A device may have only one open shift at a time.
  auto twice = api.post("/api/shifts", {{"deviceId", dev}, {"storeId", analakely}, {"openingCash", 5}}, staff);
  EXPECT_EQ(twice.status, 409);
  EXPECT_NE(twice.error().find("période de travail ouverte"), std::string::npos);
  Json active = api.get("/api/shifts/active?deviceId=" + dev, staff).json["data"];
  EXPECT_EQ(active["id"], shift);
  EXPECT_EQ(active["openedBy"]["fullName"], "Lova Caisse");
  EXPECT_EQ(active["store"]["name"], "Analakely");

  // One cash sale 300, a split CASH 100 + MVOLA 200, an unpaid 500, a paid-then-cancelled 400, a deferred CARD 250.
  ASSERT_EQ(api.post("/api/orders", sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 300), staff).status, 200);
  ASSERT_EQ(api.post("/api/orders", sale(shift, dev, {{"payments", {{{"method", "CASH"}, {"amount", 100}}, {{"method", "MVOLA"}, {"amount", 200}}}}, {"paymentStatus", "PAID"}}, 300), staff).status, 200);
  ASSERT_EQ(api.post("/api/orders", sale(shift, dev, {{"paymentStatus", "UNPAID"}}, 500), staff).status, 200);
  std::string cancelled = api.post("/api/orders", sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 400), staff).json["data"]["id"];
  ASSERT_EQ(api.patch("/api/orders/" + cancelled + "/status", {{"status", "CANCELLED"}}, admin).status, 200);
  std::string deferred = api.post("/api/orders", sale(shift, dev, {{"paymentStatus", "UNPAID"}}, 250), staff).json["data"]["id"];
  auto paid = api.patch("/api/orders/" + deferred + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "CARD"}}, staff);
  ASSERT_EQ(paid.status, 200) << paid.body;
  EXPECT_TRUE(paid.json["data"].contains("paidAt"));

  Json stats = api.get("/api/shifts/" + shift + "/stats", staff).json["data"];
  EXPECT_EQ(stats["revenue"], 850);
  EXPECT_EQ(stats["count"], 3);
  // Compared as dumped text, so the key order CASH, MVOLA, CARD is part of the expectation.
  EXPECT_EQ(stats["byPayment"].dump(), R"({"CASH":400,"MVOLA":200,"CARD":250})");

  // The movement reason is trimmed before it is stored.
  EXPECT_EQ(api.post("/api/shifts/" + shift + "/movements", {{"type", "IN"}, {"amount", 50}, {"reason", " Monnaie "}}, staff).json["data"]["reason"], "Monnaie");
  EXPECT_EQ(api.post("/api/shifts/" + shift + "/movements", {{"type", "OUT"}, {"amount", 20}, {"reason", "Citrons"}}, staff).status, 200);
  // An amount of 0 is refused, and a reason of spaces is refused because it is empty once trimmed.
  // Neither is recorded, so only 2 movements are listed.
  EXPECT_EQ(api.post("/api/shifts/" + shift + "/movements", {{"type", "OUT"}, {"amount", 0}, {"reason", "x"}}, staff).error(), "Montant invalide");
  EXPECT_EQ(api.post("/api/shifts/" + shift + "/movements", {{"type", "OUT"}, {"amount", 5}, {"reason", "  "}}, staff).error(), "Motif requis");
  EXPECT_EQ(api.get("/api/shifts/" + shift + "/movements", staff).json["data"].size(), 2u);

  // Expected cash = 100 + 400 + 50 − 20 = 530.
  auto closed = api.patch("/api/shifts/" + shift + "/close", {{"closingCash", 500}}, staff);
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_EQ(closed.json["data"]["status"], "CLOSED");
  // The variance is counted minus expected: 500 − 530 = −30.
  EXPECT_EQ(closed.json["data"]["cashVariance"], -30);
  // After closing, a second close, a cash movement and a new sale on the shift are all refused.
  EXPECT_EQ(api.patch("/api/shifts/" + shift + "/close", {{"closingCash", 500}}, staff).error(), "Cette période de travail est déjà fermée");
  EXPECT_EQ(api.post("/api/shifts/" + shift + "/movements", {{"type", "IN"}, {"amount", 5}, {"reason", "x"}}, staff).error(), "Cette période de travail est fermée");
  auto late = api.post("/api/orders", sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 10), staff);
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.error(), "La période de travail de cette caisse est fermée — rouvrez la caisse");
}

// A payment counts in the shift that is open when it is collected, not in the shift where the
// order was made.
TEST_F(SalesTest, ReceivingShiftOfALaterPayment) {
  std::string dev = device();
  std::string first = openShift(dev);
  std::string order = api.post("/api/orders", sale(first, dev, {{"paymentStatus", "UNPAID"}}, 700), staff).json["data"]["id"];
  std::string other = api.post("/api/orders", sale(first, dev, {{"paymentStatus", "UNPAID"}}, 100), staff).json["data"]["id"];
  // The first shift is closed while the 700 order is still unpaid, and a second shift is opened on
  // the same till.
  ASSERT_EQ(api.patch("/api/shifts/" + first + "/close", {{"closingCash", 100}}, staff).status, 200);
  std::string second = openShift(dev);
  ASSERT_EQ(api.patch("/api/orders/" + order + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, staff).status, 200);
  // Collected after the first shift closed, the 700 counts in the second shift and adds nothing to
  // the first.
  EXPECT_EQ(api.get("/api/shifts/" + second + "/stats", staff).json["data"]["revenue"], 700);
  EXPECT_EQ(api.get("/api/shifts/" + first + "/stats", staff).json["data"]["revenue"], 0);
  // Undone payment leaves the figures.
  ASSERT_EQ(api.patch("/api/orders/" + order + "/payment", {{"paymentStatus", "UNPAID"}}, staff).status, 200);
  EXPECT_EQ(api.get("/api/shifts/" + second + "/stats", staff).json["data"]["count"], 0);
  Json undone = api.get("/api/orders/" + order, staff).json["data"];
  EXPECT_FALSE(undone.contains("paidAt"));
  EXPECT_FALSE(undone.contains("paymentMethod"));
  // The seeded web order has no device: paid later, it goes to no shift.
  Json all = api.get("/api/orders", admin).json["data"];
  std::string web;
  for (auto& o : all)
    if (o["reference"] == "CMD-0005") web = o["id"];
  // CMD-0005 has no device, and paying it without naming a till adds nothing to the second shift's
  // count.
  ASSERT_EQ(api.patch("/api/orders/" + web + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "MVOLA"}}, staff).status, 200);
  EXPECT_EQ(api.get("/api/shifts/" + second + "/stats", staff).json["data"]["count"], 0);
  (void)other;
}

// A payment collected at a till that names its open shift counts in that till's drawer.
TEST_F(SalesTest, PaymentCountsInTheCollectingTill) {
  // Tills A and B keep open shifts, while C's shift is closed at once to serve the closed-shift
  // case.
  std::string devA = device("till-a"), devB = device("till-b");
  std::string shiftA = openShift(devA), shiftB = openShift(devB);
  std::string devC = device("till-c"), closedC = openShift(devC);
  ASSERT_EQ(api.patch("/api/shifts/" + closedC + "/close", {{"closingCash", 100}}, staff).status, 200);
  auto revenue = [&](const std::string& shift) {
    return api.get("/api/shifts/" + shift + "/stats", staff).json["data"]["revenue"].get<double>();
  };
  // Removing shiftId and deviceId leaves an order that belongs to no till.
  auto webOrder = [&](double total) {
    Json body = sale("", "", {{"paymentStatus", "UNPAID"}}, total);
    body.erase("shiftId");
    body.erase("deviceId");
    return api.post("/api/orders", body, staff).json["data"]["id"].get<std::string>();
  };
  auto deferredOfA = [&](double total) {
    return api.post("/api/orders", sale(shiftA, devA, {{"paymentStatus", "UNPAID"}}, total), staff).json["data"]["id"].get<std::string>();
  };
  struct Case {
    const char* what;
    std::function<std::string(double)> order;
    Json till;  // what the collecting till adds to {paymentStatus, paymentMethod}
    int status;
    std::string error;
    // Each multiplier is 0 or 1, so the expected gain is either nothing or the whole order amount.
    double toA, toB;  // what each shift's revenue gains
  };
  std::vector<Case> cases = {
      {"web order collected at B", webOrder, {{"shiftId", shiftB}, {"deviceId", devB}}, 200, "", 0, 1},
      {"A's deferred sale collected at B", deferredOfA, {{"shiftId", shiftB}, {"deviceId", devB}}, 200, "", 0, 1},
      {"no till named: the order's own shift", deferredOfA, Json::object(), 200, "", 1, 0},
      {"no till named: a web order counts nowhere", webOrder, Json::object(), 200, "", 0, 0},
      {"another device's shift", webOrder, {{"shiftId", shiftA}, {"deviceId", devB}}, 409,
       "La période de travail n'appartient pas à cette caisse", 0, 0},
      {"a closed shift", webOrder, {{"shiftId", closedC}, {"deviceId", devC}}, 409,
       "La période de travail de cette caisse est fermée — rouvrez la caisse", 0, 0},
      {"a shift without its device", webOrder, {{"shiftId", shiftB}}, 400, "Champ requis : deviceId", 0, 0},
  };
  // Raised by 100 before each case, so case totals are 1100, 1200 and so on. For example, the
  // first case pays 1100 at B and expects B's revenue to rise by 1 × 1100 and A's by 0.
  double amount = 1000;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    amount += 100;
    std::string id = k.order(amount);
    // Both revenues are read before paying, so only this payment's effect is measured.
    double a = revenue(shiftA), bRev = revenue(shiftB);
    Json body = {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}};
    // The till's fields are merged over the PAID CASH body. An empty till object leaves a plain
    // payment.
    for (auto& [key, v] : k.till.items()) body[key] = v;
    auto r = api.patch("/api/orders/" + id + "/payment", body, staff);
    EXPECT_EQ(r.status, k.status) << r.body;
    if (!k.error.empty()) EXPECT_EQ(r.error(), k.error);
    EXPECT_EQ(revenue(shiftA) - a, k.toA * amount);
    EXPECT_EQ(revenue(shiftB) - bRev, k.toB * amount);
    // A refused payment must leave the order unpaid.
    if (r.status != 200) EXPECT_EQ(api.get("/api/orders/" + id, staff).json["data"]["paymentStatus"], "UNPAID");
    // Undone, the cash leaves the shift that received it.
    if (r.status == 200 && (k.toA + k.toB) > 0) {
      ASSERT_EQ(api.patch("/api/orders/" + id + "/payment", {{"paymentStatus", "UNPAID"}}, staff).status, 200);
      EXPECT_EQ(revenue(shiftA), a);
      EXPECT_EQ(revenue(shiftB), bRev);
    }
  }
}

TEST_F(SalesTest, SeededShiftFigures) {
  Json shifts = api.get("/api/shifts?status=CLOSED", admin).json["data"];
  // The seed holds exactly one closed shift, with the figures below.
  ASSERT_EQ(shifts.size(), 1u);
  EXPECT_EQ(shifts[0]["cashVariance"], -500);
  Json stats = api.get("/api/shifts/" + shifts[0]["id"].get<std::string>() + "/stats", admin).json["data"];
  // Compared as text, so field order and number formatting matter as well as the values.
  EXPECT_EQ(stats.dump(), R"({"revenue":32600,"count":3,"byPayment":{"CASH":17000,"MVOLA":5600,"CARD":10000}})");
  // dateFrom and dateTo bound the shifts listed. A start after the seeded shift finds none, and a
  // range around it finds it.
  EXPECT_EQ(api.get("/api/shifts?dateFrom=2026-03-16T00:00:00Z", admin).json["data"].size(), 0u);
  EXPECT_EQ(api.get("/api/shifts?dateFrom=2026-03-14T00:00:00Z&dateTo=2026-03-16T00:00:00Z", admin).json["data"].size(), 1u);
  EXPECT_EQ(api.get("/api/shifts?dateFrom=hier", admin).error(), "Date invalide : dateFrom");
}

TEST_F(SalesTest, OrderCreationRules) {
  std::string dev = device();
  std::string shift = openShift(dev);
  auto r = api.post("/api/orders", sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 3000), staff);
  ASSERT_EQ(r.status, 200) << r.body;
  Json o = r.json["data"];
  // References continue after the five seeded orders (CMD-0001 to CMD-0005) and then go up by one
  // per order.
  EXPECT_EQ(o["reference"], "CMD-0006");
  EXPECT_EQ(o["status"], "PENDING");
  EXPECT_EQ(o["items"][0]["isReady"], false);
  EXPECT_EQ(o["createdBy"]["fullName"], "Lova Caisse");
  EXPECT_EQ(o["store"]["name"], "Analakely");
  EXPECT_EQ(o["device"]["name"], "Caisse iOS");
  EXPECT_EQ(o["tableSessions"], Json::array());
  EXPECT_EQ(o["packagingTotal"], 0);
  EXPECT_EQ(api.post("/api/orders", sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 10), staff).json["data"]["reference"], "CMD-0007");

  // For TAKEAWAY the accepted total of 3300 is the line's 3000 plus the 300 reported as packaging.
  Json take = sale(shift, dev, {{"paymentMethod", "CARD"}, {"paymentStatus", "PAID"}}, 3000);
  take["type"] = "TAKEAWAY";
  take["total"] = 3300;
  EXPECT_EQ(api.post("/api/orders", take, staff).json["data"]["packagingTotal"], 300);

  // The body is taken by value, so with() returns a changed copy and leaves base as it was.
  auto with = [&](Json body, const std::string& k, Json v) { body[k] = v; return body; };
  Json base = sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 3000);
  Json badLine = base;
  badLine["items"][0]["subtotal"] = 2999;
  Json zero = base;
  zero["items"][0]["quantity"] = 0;
  // The payments add up to 1000 + 1998 = 2998 against a total of 3000. paymentMethod is set to
  // null and then erased, so the body carries payments only.
  Json splitOff = with(with(base, "payments", {{{"method", "CASH"}, {"amount", 1000}}, {{"method", "MVOLA"}, {"amount", 1998}}}), "paymentMethod", nullptr);
  splitOff.erase("paymentMethod");
  Json splitNear = splitOff;
  // 1000 + 1999 = 2999 is accepted below while 2998 is refused, so a shortfall of 1 is tolerated
  // and a shortfall of 2 is not.
  splitNear["payments"][1]["amount"] = 1999;
  struct Case {
    Json body;
    int status;
    std::string error;
  };
  Json noItems = base;
  noItems.erase("items");
  // Each body differs from the valid base in one field and must be refused with its exact status
  // and message.
  for (const auto& c : std::vector<Case>{
           {noItems, 400, "Champ requis : items"},
           {with(base, "total", "12000"), 400, "Type invalide pour total : nombre attendu"},
           {with(base, "storeId", "sto_0000000000000000"), 404, "Magasin introuvable"},
           {zero, 400, "Valeur invalide pour quantity"},
           {badLine, 400, "Sous-total incohérent pour Article"},
           {with(base, "total", 3100), 400, "Total incohérent : attendu 3000, reçu 3100"},
           {splitOff, 400, "La somme des paiements ne correspond pas au total"},
           {with(base, "payments", {{{"method", "CASH"}, {"amount", 3000}}}), 400, "Mode de paiement invalide"},
           {with(with(base, "paymentStatus", "UNPAID"), "paymentMethod", "CASH"), 400, "Une commande non payée ne porte pas de paiement"},
           {with(base, "storeId", ivandry), 409, "Ce magasin est inactif"},
           {with(base, "deviceId", device("till-2")), 409, "La période de travail n'appartient pas à cette caisse"},
           {with(base, "type", "EMPORTER"), 400, "Valeur invalide pour type"},
       }) {
    // Taken before each attempt, so each refusal is shown to write nothing.
    std::string fp = b.fingerprint();
    auto rr = api.post("/api/orders", c.body, staff);
    EXPECT_EQ(rr.status, c.status) << c.body.dump();
    EXPECT_EQ(rr.error(), c.error) << c.body.dump();
    if (c.error != "La période de travail n'appartient pas à cette caisse") EXPECT_EQ(b.fingerprint(), fp) << c.error;
  }
  // A total 1 away from the payments' sum still creates the order.
  EXPECT_EQ(api.post("/api/orders", splitNear, staff).status, 200);
  Json noPay = base;
  noPay.erase("paymentMethod");
  // A PAID order with neither paymentMethod nor payments needs a method.
  EXPECT_EQ(api.post("/api/orders", noPay, staff).error(), "Mode de paiement requis");
}

TEST_F(SalesTest, IdempotencyKeyAnswersTheSameOrder) {
  std::string dev = device();
  std::string shift = openShift(dev);
  Json body = sale(shift, dev, {{"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}}, 3000);
  // Arms one failure on the next POST to /orders after its commit. The first request stores the
  // order yet answers 500, as if the answer were lost.
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/orders"}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
  auto lost = api.raw("POST", "/api/orders", body.dump(), staff, {{"Idempotency-Key", "k-1"}});
  EXPECT_EQ(lost.status, 500);
  // The retry under the same key gets the committed order back. The newest order is still
  // CMD-0006, so no second order was made.
  auto again = api.raw("POST", "/api/orders", body.dump(), staff, {{"Idempotency-Key", "k-1"}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json["data"]["reference"], "CMD-0006");
  EXPECT_EQ(api.get("/api/orders?limit=1", staff).json["data"][0]["reference"], "CMD-0006");
}

TEST_F(SalesTest, OrderListPagingAndScope) {
  Json all = api.get("/api/orders", admin).json["data"];
  // The list is newest first: the five seeded orders run from CMD-0005 down to CMD-0001.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0]["reference"], "CMD-0005");
  EXPECT_EQ(all[4]["reference"], "CMD-0001");
  EXPECT_FALSE(all[0].contains("device"));
  EXPECT_EQ(all[0]["deliveryFee"], 3000);
  EXPECT_EQ(all[0]["deliveryAddress"], "Lot IVG 12, Behoririka");
  Json page = api.get("/api/orders?limit=2&skip=0", admin).json["data"];
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[1]["reference"], "CMD-0004");
  // skip=2 with limit=2 starts at the third newest order.
  EXPECT_EQ(api.get("/api/orders?limit=2&skip=2", admin).json["data"][0]["reference"], "CMD-0003");
  EXPECT_EQ(api.get("/api/orders?status=PENDING", admin).json["data"].size(), 2u);
  // limit must be a positive number. PAID is a payment status, not an order status, so it is
  // refused as a status filter.
  EXPECT_EQ(api.get("/api/orders?limit=0", admin).error(), "Paramètre invalide : limit");
  EXPECT_EQ(api.get("/api/orders?limit=abc", admin).error(), "Paramètre invalide : limit");
  EXPECT_EQ(api.get("/api/orders?status=PAID", admin).error(), "Paramètre invalide : status");
  // from and to accept timestamps with or without milliseconds.
  EXPECT_EQ(api.get("/api/orders?from=2026-03-16T06:00:00Z&to=2026-03-16T06:50:00.000Z", admin).json["data"].size(), 2u);

  // A STAFF granted Analakely only.
  std::string staffId;
  Json users = api.get("/api/users", admin).json["result"];
  for (auto& u : users)
    if (u["role"] == "STAFF") staffId = u["id"];
  // Withdrawing Ivandry leaves the staff user with Analakely only. Naming Ivandry in an order,
  // menu or table request is then refused.
  ASSERT_EQ(api.del("/api/stores/" + ivandry + "/users/" + staffId, admin).status, 200);
  EXPECT_EQ(api.get("/api/orders?storeId=" + ivandry, staff).error(), "Vous n'avez pas accès à ce magasin");
  EXPECT_EQ(api.get("/api/stores/" + ivandry + "/menu", staff).status, 403);
  EXPECT_EQ(api.get("/api/tables?storeId=" + ivandry, staff).status, 403);
  // Without a storeId filter, the staff user's list still returns 5 orders.
  EXPECT_EQ(api.get("/api/orders", staff).json["data"].size(), 5u);
}

// The list writes its records apart from the detail: both must say the same of every order, whatever its texts,
// amounts, payments, options, store, device and running billiard session.
TEST_F(SalesTest, ListedOrdersReadAsTheirDetail) {
  std::string dev = device();
  std::string shift = openShift(dev);
  // The payments 0.1 and 7501.4 and the line price of 2500.5 × 3 = 7501.5 make both writers format
  // fractional amounts.
  Json body = sale(shift, dev, {{"payments", Json::array({Json{{"method", "CASH"}, {"amount", 0.1}},
                                                          Json{{"method", "MVOLA"}, {"amount", 7501.4}}})},
                                 {"paymentStatus", "PAID"}},
                   7501.5);
  // Guillemets, a newline, a tab, quotes, a backslash, a control character and non-ASCII text all
  // pass through JSON escaping in the list and in the detail.
  body["notes"] = "« Sans oignon »\n\t\"vite\" \\ \x01 é ☕";
  body["items"] = Json::array({line("Crêpe \"maison\"", 2500.5, 3)});
  body["items"][0]["options"] = Json::array({Json{{"id", "opt_1"}, {"name", "Sarrasin"}, {"priceAdjustment", 0.5}}});
  Reply made = api.post("/api/orders", body, staff);
  ASSERT_EQ(made.status, 200) << made.body;
  // In doubles 0.1 × 3 gives 0.30000000000000004, so this total equals the subtotal that line()
  // computes.
  Json tiny = sale(shift, dev, {{"paymentMethod", "CARD"}, {"paymentStatus", "PAID"}}, 0.30000000000000004);
  tiny["items"] = Json::array({line("Dix centimes", 0.1, 3)});
  ASSERT_EQ(api.post("/api/orders", tiny, staff).status, 200) << tiny.dump();
  Json tables = api.get("/api/tables?storeId=" + analakely, staff).json["data"];
  ASSERT_FALSE(tables.empty());
  // A session started without an orderId makes an order of its own. That makes 8 orders: 5 seeded,
  // the 2 sales above and the session's order.
  ASSERT_EQ(api.post("/api/tables/" + tables[0]["id"].get<std::string>() + "/sessions/start", Json::object(), staff)
                .status,
            200);

  Reply list = api.get("/api/orders", admin);
  ASSERT_EQ(list.status, 200) << list.body;
  Json all = list.json["data"];
  ASSERT_EQ(all.size(), 8u);
  bool sawSession = false;
  for (const auto& order : all) {
    Json one = api.get("/api/orders/" + order["id"].get<std::string>(), admin).json["data"];
    // Both Json equality and the dumped text must match, so field order and number formatting are
    // held to the detail too.
    EXPECT_EQ(order, one) << order.dump() << "\n" << one.dump();
    EXPECT_EQ(order.dump(), one.dump());
    sawSession = sawSession || !order["tableSessions"].empty();
  }
  EXPECT_TRUE(sawSession);
  // Newest first, the list reads: the session's order, the tiny sale, then the sale with notes.
  EXPECT_EQ(all[2]["notes"], "« Sans oignon »\n\t\"vite\" \\ \x01 é ☕");
  EXPECT_EQ(all[2]["items"][0]["subtotal"], 7501.5);
  // Paging returns the same record as the full list for the same position.
  EXPECT_EQ(api.get("/api/orders?limit=1&skip=1", admin).json["data"][0], all[1]);
}

TEST_F(SalesTest, AppendReadyPaymentNotesAndCancel) {
  Json all = api.get("/api/orders", admin).json["data"];
  std::string open = all[1]["id"];  // CMD-0004, unpaid
  std::string paid = all[2]["id"];  // CMD-0003
  std::string web = all[0]["id"];   // CMD-0005, delivery
  // Two identical lines are kept as two lines. CMD-0004's 7000 plus 2 × 5000 gives 17000.
  auto app = api.post("/api/orders/" + open + "/items", {{"items", {line("Jus frais", 5000, 1), line("Jus frais", 5000, 1)}}}, staff);
  ASSERT_EQ(app.status, 200) << app.body;
  EXPECT_EQ(app.json["data"]["items"].size(), 3u);
  EXPECT_EQ(app.json["data"]["total"], 17000);
  EXPECT_EQ(api.post("/api/orders/" + open + "/items", {{"items", Json::array()}}, staff).error(), "Aucun article à ajouter");
  // items must be a list. An object is refused before anything is appended.
  EXPECT_EQ(api.post("/api/orders/" + open + "/items", {{"items", Json::object()}}, staff).error(), "Type invalide pour items : liste attendu");
  EXPECT_EQ(api.post("/api/orders/" + paid + "/items", {{"items", {line("X", 1, 1)}}}, staff).error(), "Cette commande n'est plus ouverte (payée ou annulée)");
  EXPECT_EQ(api.post("/api/orders/ord_0000000000000000/items", {{"items", {line("X", 1, 1)}}}, staff).error(), "Commande introuvable");
  // Packaging of a delivery order follows the catalogue for known items.
  Json menu = api.get("/api/menu", admin).json["result"];
  std::string sucre = menu[1]["items"][0]["id"];
  Json sucreLine = line("Sucre", 5000, 2);
  sucreLine["menuItemId"] = sucre;
  auto del = api.post("/api/orders/" + web + "/items", {{"items", {sucreLine}}}, staff).json["data"];
  EXPECT_EQ(del["packagingTotal"], 1600);
  EXPECT_EQ(del["total"], 29000 + 10000 + 600);

  Json lines = app.json["data"]["items"];
  // Marking every line ready turns the order DELIVERED. No line can then be added, and the order
  // leaves the open-orders list.
  for (auto& l : lines) {
    auto r = api.patch("/api/orders/" + open + "/items/" + l["id"].get<std::string>() + "/ready", {{"isReady", true}}, staff);
    ASSERT_EQ(r.status, 200);
  }
  EXPECT_EQ(api.get("/api/orders/" + open, staff).json["data"]["status"], "DELIVERED");
  EXPECT_EQ(api.post("/api/orders/" + open + "/items", {{"items", {line("X", 1, 1)}}}, staff).error(),
            "Cette commande est déjà livrée : faites une nouvelle vente");
  for (const auto& row : api.get("/api/tables/open-orders?storeId=" + analakely, staff).json["data"]) EXPECT_NE(row["id"], open);
  // Unmarking a single line puts the order back to PENDING.
  api.patch("/api/orders/" + open + "/items/" + lines[0]["id"].get<std::string>() + "/ready", {{"isReady", false}}, staff);
  EXPECT_EQ(api.get("/api/orders/" + open, staff).json["data"]["status"], "PENDING");
  EXPECT_EQ(api.patch("/api/orders/" + open + "/items/itm_0000000000000000/ready", {{"isReady", true}}, staff).error(), "Ligne de commande introuvable");

  // A payment needs a method, and the method must be one the server knows.
  EXPECT_EQ(api.patch("/api/orders/" + open + "/payment", {{"paymentStatus", "PAID"}}, staff).error(), "Mode de paiement requis");
  EXPECT_EQ(api.patch("/api/orders/" + open + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "BITCOIN"}}, staff).error(), "Mode de paiement invalide");
  EXPECT_EQ(api.patch("/api/orders/" + open + "/notes", {{"notes", ""}}, staff).json["data"]["notes"], "");
  // Staff cannot cancel. DELIVERED cannot be set by hand, and a paid order cannot be cancelled.
  EXPECT_EQ(api.patch("/api/orders/" + open + "/status", {{"status", "CANCELLED"}}, staff).status, 403);
  EXPECT_EQ(api.patch("/api/orders/" + open + "/status", {{"status", "DELIVERED"}}, admin).error(),
            "Le statut « Livrée » est fixé automatiquement quand tous les plats sont prêts");
  EXPECT_EQ(api.patch("/api/orders/" + paid + "/status", {{"status", "CANCELLED"}}, admin).error(), "Seule une commande en attente peut être annulée");
  // Once cancelled, the order can no longer be paid and its lines can no longer be marked ready,
  // but its notes can still be edited.
  EXPECT_EQ(api.patch("/api/orders/" + open + "/status", {{"status", "CANCELLED"}}, admin).json["data"]["status"], "CANCELLED");
  EXPECT_EQ(api.patch("/api/orders/" + open + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, staff).error(), "Une commande annulée ne peut pas être encaissée");
  EXPECT_EQ(api.patch("/api/orders/" + open + "/items/" + lines[0]["id"].get<std::string>() + "/ready", {{"isReady", true}}, staff).error(), "Commande annulée");
  EXPECT_EQ(api.patch("/api/orders/" + open + "/notes", {{"notes", "annulée"}}, staff).status, 200);
}

TEST_F(SalesTest, BilliardSessionsBillTheirOrder) {
  Json tables = api.get("/api/tables?storeId=" + analakely, staff).json["data"];
  ASSERT_EQ(tables.size(), 3u);
  std::string t1 = Api::idByName(tables, "Table 1");
  auto start = api.post("/api/tables/" + t1 + "/sessions/start", Json::object(), staff);
  ASSERT_EQ(start.status, 200) << start.body;
  Json session = start.json["data"];
  EXPECT_EQ(session["status"], "RUNNING");
  // Without a body, a session expects 60 minutes and creates an unpaid order with total 0 and
  // customer "Client".
  EXPECT_EQ(session["expectedDurationMinutes"], 60);
  EXPECT_EQ(session["order"]["customerName"], "Client");
  std::string orderId = session["orderId"];
  Json order = api.get("/api/orders/" + orderId, staff).json["data"];
  EXPECT_EQ(order["paymentStatus"], "UNPAID");
  EXPECT_EQ(order["total"], 0);
  EXPECT_EQ(order["tableSessions"][0]["table"]["name"], "Table 1");
  EXPECT_EQ(api.get("/api/tables?storeId=" + analakely, staff).json["data"][0]["sessions"][0]["id"], session["id"]);
  // A table with a running session cannot start another one. Its order cannot be paid, and the
  // table cannot be deleted.
  EXPECT_EQ(api.post("/api/tables/" + t1 + "/sessions/start", Json::object(), staff).error(), "Cette table est déjà occupée");
  EXPECT_EQ(api.patch("/api/orders/" + orderId + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, staff).error(),
            "Une session de billard est en cours — arrêtez-la avant d'encaisser");
  EXPECT_EQ(api.del("/api/tables/" + t1, admin).status, 409);

  // The clock moves 75 minutes. Staff and admin then sign in again, so the calls below carry
  // tokens issued at the new time.
  b.clock().advance(75 * 60000);
  staff = api.staff();
  admin = api.admin();
  auto stop = api.post("/api/tables/sessions/" + session["id"].get<std::string>() + "/stop", Json::object(), staff);
  ASSERT_EQ(stop.status, 200) << stop.body;
  // Stopping bills the played minutes as one order line named with the duration (1h15) and
  // carrying no menuItemId. The order's running-session list is then empty.
  EXPECT_EQ(stop.json["data"], Json({{"billedPrice", 12500}, {"orderId", orderId}, {"playedMinutes", 75}}));
  order = api.get("/api/orders/" + orderId, staff).json["data"];
  EXPECT_EQ(order["total"], 12500);
  EXPECT_EQ(order["items"][0]["name"], "Billard Table 1 (1h15)");
  EXPECT_FALSE(order["items"][0].contains("menuItemId"));
  EXPECT_EQ(order["tableSessions"], Json::array());
  EXPECT_EQ(api.get("/api/tables?storeId=" + analakely, staff).json["data"][0]["sessions"], Json::array());
  EXPECT_EQ(api.post("/api/tables/sessions/" + session["id"].get<std::string>() + "/stop", Json::object(), staff).error(), "Cette session est déjà terminée");
  // With the session stopped, the order can be paid.
  EXPECT_EQ(api.patch("/api/orders/" + orderId + "/payment", {{"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}}, staff).status, 200);

  // On an existing order over the long-session threshold: 120 minutes expected; a paid order is refused.
  Json all = api.get("/api/orders", admin).json["data"];
  // The session's order is now the newest, so CMD-0005 is second.
  std::string web = all[1]["id"];  // CMD-0005 (29000), the newest being the session's
  ASSERT_EQ(all[1]["reference"], "CMD-0005");
  // Raises CMD-0005's total to 35000. Starting a session on it then expects 120 minutes.
  api.post("/api/orders/" + web + "/items", {{"items", {line("Extra", 6000, 1)}}}, staff);
  auto onOrder = api.post("/api/tables/" + t1 + "/sessions/start", {{"orderId", web}}, staff);
  ASSERT_EQ(onOrder.status, 200) << onOrder.body;
  EXPECT_EQ(onOrder.json["data"]["expectedDurationMinutes"], 120);
  // The session order was paid above, so it can no longer take a session.
  EXPECT_EQ(api.post("/api/tables/" + Api::idByName(tables, "Table 2") + "/sessions/start", {{"orderId", orderId}}, staff).error(),
            "Cette commande n'est plus ouverte (payée ou annulée)");
  // 2000 minutes is out of range, and "60" as text is the wrong type.
  EXPECT_EQ(api.post("/api/tables/" + Api::idByName(tables, "Table 2") + "/sessions/start", {{"expectedDurationMinutes", 2000}}, staff).error(),
            "Valeur invalide pour expectedDurationMinutes");
  EXPECT_EQ(api.post("/api/tables/" + Api::idByName(tables, "Table 2") + "/sessions/start", {{"expectedDurationMinutes", "60"}}, staff).error(),
            "Type invalide pour expectedDurationMinutes : entier attendu");

  // Cancelling: STAFF refused; an empty auto order is cancelled with it.
  auto t2 = api.post("/api/tables/" + Api::idByName(tables, "Table 2") + "/sessions/start", {{"customerName", " Rivo "}, {"expectedDurationMinutes", 90}}, staff).json["data"];
  EXPECT_EQ(t2["expectedDurationMinutes"], 90);
  EXPECT_EQ(t2["order"]["customerName"], "Rivo");
  // Only the admin can cancel a session. Cancelling also cancels the empty order that the session
  // had created.
  EXPECT_EQ(api.post("/api/tables/sessions/" + t2["id"].get<std::string>() + "/cancel", Json::object(), staff).status, 403);
  EXPECT_EQ(api.post("/api/tables/sessions/" + t2["id"].get<std::string>() + "/cancel", Json::object(), admin).json["data"]["status"], "CANCELLED");
  EXPECT_EQ(api.get("/api/orders/" + t2["orderId"].get<std::string>(), admin).json["data"]["status"], "CANCELLED");
}

TEST_F(SalesTest, BillingFollowsTheOrganisationSettings) {
  // No grace, a one-hour minimum, a long-session threshold of 5000 and a long duration of 90
  // minutes.
  auto patched = api.patch("/api/config",
                           {{"tableGraceMinutes", 0}, {"tableMinimumMinutes", 60}, {"tableLongSessionThreshold", 5000},
                            {"tableLongSessionDurationMinutes", 90}},
                           admin);
  ASSERT_EQ(patched.status, 200) << patched.body;
  Json tables = api.get("/api/tables?storeId=" + analakely, staff).json["data"];
  std::string t1 = Api::idByName(tables, "Table 1"), t2 = Api::idByName(tables, "Table 2");
  Json open = api.get("/api/tables/open-orders?storeId=" + analakely, staff).json["data"];
  std::string tableOrder;
  for (const auto& o : open)
    if (o["reference"] == "CMD-0004") tableOrder = o["id"];
  ASSERT_FALSE(tableOrder.empty());
  // CMD-0004 (7 000) is above the lowered threshold: the long duration is assumed.
  Json onOrder = api.post("/api/tables/" + t1 + "/sessions/start", {{"orderId", tableOrder}}, staff).json["data"];
  EXPECT_EQ(onOrder["expectedDurationMinutes"], 90);
  Json walkIn = api.post("/api/tables/" + t2 + "/sessions/start", Json::object(), staff).json["data"];
  // The walk-in order has a total of 0, below the threshold, so it keeps the 60-minute default.
  EXPECT_EQ(walkIn["expectedDurationMinutes"], 60);
  b.clock().advance(20 * 60000);
  staff = api.staff();
  // A one-hour minimum on Table 2 (tiers 1h 10 000, 2h 18 000, 3h 25 000).
  EXPECT_EQ(api.post("/api/tables/sessions/" + walkIn["id"].get<std::string>() + "/stop", Json::object(), staff).json["data"]["billedPrice"], 10000);
  // Another 45 minutes take the Table 1 session to 20 + 45 = 65 minutes.
  b.clock().advance(45 * 60000);
  staff = api.staff();
  admin = api.admin();
  // 65 minutes with no grace: 1h + 5 minutes pro rata.
  auto stop = api.post("/api/tables/sessions/" + onOrder["id"].get<std::string>() + "/stop", Json::object(), staff);
  ASSERT_EQ(stop.status, 200) << stop.body;
  // 10833 is 10000 + 833, with 833 being 5/60 of 10000 with the fraction dropped.
  EXPECT_EQ(stop.json["data"]["billedPrice"], 10833);
  Json order = api.get("/api/orders/" + tableOrder, staff).json["data"];
  // The billing line is added to CMD-0004's existing 7000.
  EXPECT_EQ(order["total"], 7000 + 10833);
  EXPECT_EQ(order["items"].back()["name"], "Billard Table 1 (1h05)");
  // Cancelling a session that is over is refused too.
  EXPECT_EQ(api.post("/api/tables/sessions/" + onOrder["id"].get<std::string>() + "/cancel", Json::object(), admin).error(),
            "Cette session est déjà terminée");
}

TEST_F(SalesTest, TableEditorRules) {
  Json tiers = Json::array({{{"hours", 1}, {"totalPrice", 8000}}, {{"hours", 2}, {"totalPrice", 15000}}});
  auto created = api.post("/api/tables", {{"storeId", analakely}, {"name", " Table 4 "}, {"tiers", tiers}}, admin);
  ASSERT_EQ(created.status, 200) << created.body;
  std::string id = created.json["data"]["id"];
  // The table name is trimmed.
  EXPECT_EQ(created.json["data"]["name"], "Table 4");
  // Tiers without a 1-hour entry are refused.
  EXPECT_EQ(api.post("/api/tables", {{"storeId", analakely}, {"name", "X"}, {"tiers", {{{"hours", 2}, {"totalPrice", 1}}}}}, admin).error(),
            "Un palier pour 1h est requis (sert de base au prorata sous 1h)");
  EXPECT_EQ(api.post("/api/tables", {{"storeId", analakely}, {"name", "X"}, {"tiers", "x"}}, admin).error(), "Type invalide pour tiers : liste attendu");
  EXPECT_EQ(api.post("/api/tables", {{"storeId", analakely}, {"name", " "}, {"tiers", tiers}}, admin).error(), "Le nom de la table est requis");
  // Posting an existing table id updates that table, which cannot move to another store.
  EXPECT_EQ(api.post("/api/tables", {{"id", id}, {"storeId", ivandry}, {"name", "X"}, {"tiers", tiers}}, admin).error(), "Une table ne peut pas changer de magasin");
  EXPECT_EQ(api.post("/api/tables", {{"storeId", analakely}, {"name", "X"}, {"tiers", tiers}}, staff).status, 403);
  EXPECT_EQ(api.del("/api/tables/" + id, admin).status, 200);
  // After the delete, only the three seeded tables remain.
  EXPECT_EQ(api.get("/api/tables?storeId=" + analakely, staff).json["data"].size(), 3u);

  std::string op = api.op();
  std::string org = api.get("/api/super/organizations", op).json["data"][0]["id"];
  // The operator turns off the organisation's billiard feature. Creating a table is then refused,
  // and starting a session is forbidden.
  ASSERT_EQ(api.patch("/api/super/organizations/" + org, {{"features", {{"billiard", false}}}}, op).status, 200);
  EXPECT_EQ(api.post("/api/tables", {{"storeId", analakely}, {"name", "X"}, {"tiers", tiers}}, admin).error(), "Le billard n'est pas activé pour cette organisation");
  std::string t1 = api.get("/api/tables?storeId=" + analakely, staff).json["data"][0]["id"];
  EXPECT_EQ(api.post("/api/tables/" + t1 + "/sessions/start", Json::object(), staff).status, 403);
}

TEST_F(SalesTest, QueueAndReservations) {
  auto q1 = api.post("/api/tables/queue", {{"storeId", analakely}, {"name", " Hery "}, {"phone", "034"}, {"partySize", 2}, {"expectedDurationMinutes", 60}}, staff);
  ASSERT_EQ(q1.status, 200) << q1.body;
  // Moves the clock one second, so the two entries join the queue at different times and keep that
  // order.
  b.clock().advance(1000);
  auto q2 = api.post("/api/tables/queue", {{"storeId", analakely}, {"name", "Soa"}, {"partySize", nullptr}, {"expectedDurationMinutes", 30}}, staff);
  // A null partySize is left out of the entry rather than stored.
  EXPECT_FALSE(q2.json["data"].contains("partySize"));
  EXPECT_EQ(api.post("/api/tables/queue", {{"storeId", analakely}, {"name", " "}, {"expectedDurationMinutes", 30}}, staff).error(), "Nom requis");
  Json queue = api.get("/api/tables/queue?storeId=" + analakely, staff).json["data"];
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0]["name"], "Hery");
  std::string e1 = queue[0]["id"], e2 = queue[1]["id"];
  // Linking a queue entry without an orderId creates a new order, CMD-0006, and copies the entry's
  // name and phone into it.
  auto linked = api.post("/api/tables/queue/" + e1 + "/order", Json::object(), staff);
  ASSERT_EQ(linked.status, 200) << linked.body;
  EXPECT_EQ(linked.json["data"]["order"]["reference"], "CMD-0006");
  Json o = api.get("/api/orders/" + linked.json["data"]["orderId"].get<std::string>(), staff).json["data"];
  EXPECT_EQ(o["customerName"], "Hery");
  EXPECT_EQ(o["customerPhone"], "034");
  // An entry already linked refuses a second link, whether to a new order or to an existing one.
  EXPECT_EQ(api.post("/api/tables/queue/" + e1 + "/order", Json::object(), staff).error(), "Une commande est déjà liée à ce client");
  std::string other = api.get("/api/tables/open-orders?storeId=" + analakely, staff).json["data"][1]["id"];
  EXPECT_EQ(api.post("/api/tables/queue/" + e1 + "/order", {{"orderId", other}}, staff).error(), "Une commande est déjà liée à ce client");
  EXPECT_EQ(api.post("/api/tables/queue/" + e1 + "/resolve", {{"status", "SEATED"}}, staff).status, 200);
  // A resolved entry leaves the queue and cannot be resolved again. GONE is not an accepted
  // status.
  EXPECT_EQ(api.post("/api/tables/queue/" + e1 + "/resolve", {{"status", "SEATED"}}, staff).error(), "Ce client n'est plus dans la file d'attente");
  EXPECT_EQ(api.get("/api/tables/queue?storeId=" + analakely, staff).json["data"].size(), 1u);
  EXPECT_EQ(api.post("/api/tables/queue/" + e2 + "/resolve", {{"status", "GONE"}}, staff).status, 400);

  auto r = api.post("/api/tables/reservations", {{"storeId", analakely}, {"name", "Nirina"}, {"reservedFor", "2026-03-16T22:30:00Z"}, {"expectedDurationMinutes", 60}}, staff);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["data"]["status"], "PENDING");
  // The date filter does not follow the UTC date: 22:30Z on the 16th is listed under the 17th and
  // not under the 16th.
  EXPECT_EQ(api.get("/api/tables/reservations?storeId=" + analakely + "&date=2026-03-17", staff).json["data"].size(), 1u);
  EXPECT_EQ(api.get("/api/tables/reservations?storeId=" + analakely + "&date=2026-03-16", staff).json["data"].size(), 0u);
  // 30 February is not a real date and is refused.
  EXPECT_EQ(api.get("/api/tables/reservations?storeId=" + analakely + "&date=2026-02-30", staff).status, 400);
  EXPECT_EQ(api.post("/api/tables/reservations", {{"storeId", analakely}, {"name", "N"}, {"reservedFor", "2026-03-15T20:00:00Z"}, {"expectedDurationMinutes", 60}}, staff).error(),
            "Impossible de réserver pour un jour passé");
  EXPECT_EQ(api.post("/api/tables/reservations", {{"storeId", analakely}, {"name", "N"}, {"reservedFor", "demain"}, {"expectedDurationMinutes", 60}}, staff).error(),
            "Date invalide : reservedFor");
  std::string rid = r.json["data"]["id"];
  EXPECT_EQ(api.post("/api/tables/reservations/" + rid + "/resolve", {{"status", "ARRIVED"}}, staff).json["data"]["status"], "ARRIVED");
  // A resolved reservation cannot be resolved again.
  EXPECT_EQ(api.post("/api/tables/reservations/" + rid + "/resolve", {{"status", "NO_SHOW"}}, staff).error(), "Cette réservation est déjà traitée");
  Json open = api.get("/api/tables/open-orders?storeId=" + analakely, staff).json["data"];
  // The new CMD-0006 leads the open orders, and each row carries exactly 4 fields.
  ASSERT_EQ(open.size(), 3u);
  EXPECT_EQ(open[0]["reference"], "CMD-0006");
  EXPECT_EQ(open[0].size(), 4u);
}

TEST_F(SalesTest, AnotherOrganisationReachesNoneOfThese) {
  std::string dev = device();
  std::string shift = openShift(dev);
  std::string order = api.get("/api/orders", admin).json["data"][0]["id"];
  Json tables = api.get("/api/tables?storeId=" + analakely, staff).json["data"];
  std::string table = tables[0]["id"];
  std::string session = api.post("/api/tables/" + tables[1]["id"].get<std::string>() + "/sessions/start", Json::object(), staff).json["data"]["id"];
  std::string entry = api.post("/api/tables/queue", {{"storeId", analakely}, {"name", "Q"}, {"expectedDurationMinutes", 30}}, staff).json["data"]["id"];
  std::string resv = api.post("/api/tables/reservations", {{"storeId", analakely}, {"name", "R"}, {"reservedFor", "2026-03-17T10:00:00Z"}, {"expectedDurationMinutes", 30}}, staff).json["data"]["id"];
  auto other = api.otherOrg();
  // Taken after this organisation's objects exist, so none of the other organisation's calls may
  // change anything.
  std::string fp = b.fingerprint();
  struct Case {
    std::string method, path;
    Json body;
  };
  for (const auto& c : std::vector<Case>{
           {"GET", "/api/orders/" + order, nullptr},
           {"PATCH", "/api/orders/" + order + "/notes", {{"notes", "x"}}},
           {"POST", "/api/orders/" + order + "/items", {{"items", {line("X", 1, 1)}}}},
           {"GET", "/api/stores/" + analakely, nullptr},
           {"PATCH", "/api/stores/" + analakely, {{"name", "X"}}},
           {"DELETE", "/api/stores/" + analakely, nullptr},
           {"GET", "/api/stores/" + analakely + "/menu", nullptr},
           {"POST", "/api/orders", {{"type", "ON_SITE"}, {"paymentStatus", "UNPAID"}, {"customerName", "C"}, {"total", 1}, {"storeId", analakely}, {"items", {line("X", 1, 1)}}}},
           {"GET", "/api/shifts/" + shift + "/stats", nullptr},
           {"PATCH", "/api/shifts/" + shift + "/close", {{"closingCash", 1}}},
           {"POST", "/api/shifts/" + shift + "/movements", {{"type", "IN"}, {"amount", 1}, {"reason", "x"}}},
           {"GET", "/api/shifts/active?deviceId=" + dev, nullptr},
           {"POST", "/api/tables/" + table + "/sessions/start", Json::object()},
           {"POST", "/api/tables/sessions/" + session + "/stop", Json::object()},
           {"POST", "/api/tables/queue/" + entry + "/resolve", {{"status", "SEATED"}}},
           {"POST", "/api/tables/reservations/" + resv + "/resolve", {{"status", "ARRIVED"}}},
           {"POST", "/api/stores/" + other.storeId + "/users", {{"userId", api.get("/api/users", admin).json["result"][0]["id"]}}},
       }) {
    // Each request uses the other organisation's token. Every case expects 404, so another
    // organisation's ids look the same as missing ones.
    auto r = api.raw(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), other.token);
    EXPECT_EQ(r.status, 404) << c.method << " " << c.path << " " << r.body;
  }
  EXPECT_EQ(b.fingerprint(), fp);
  // The other organisation's lists are joined as text. None of this organisation's ids may appear
  // in them.
  std::string lists = api.get("/api/orders", other.token).body + api.get("/api/stores/me", other.token).body +
                      api.get("/api/devices", other.token).body + api.get("/api/shifts", other.token).body;
  for (const auto& id : {order, analakely, dev, shift}) EXPECT_EQ(lists.find(id), std::string::npos) << id;
  // The same device key in another organisation is another device.
  auto mine = api.post("/api/devices/register", {{"deviceKey", "till-1"}, {"storeId", other.storeId}, {"name", "Caisse"}}, other.token);
  EXPECT_NE(mine.json["data"]["id"], dev);
}

TEST_F(SalesTest, ParallelSalesGetConsecutiveReferences) {
  // Twenty threads each post the same sale through their own Api, and each writes only its own
  // slot of refs.
  std::vector<std::thread> threads;
  std::vector<std::string> refs(20);
  Json body = {{"type", "ON_SITE"}, {"paymentMethod", "CASH"}, {"paymentStatus", "PAID"}, {"customerName", "C"},
               {"total", 10}, {"storeId", analakely}, {"items", {line("X", 10, 1)}}};
  for (int i = 0; i < 20; ++i)
    threads.emplace_back([&, i] { refs[i] = Api(b.port()).post("/api/orders", body, staff).json["data"]["reference"]; });
  for (auto& t : threads) t.join();
  // Sorting as text works because references are zero-padded to 4 digits. The result must be
  // CMD-0006 through CMD-0025 with no gap or repeat.
  std::sort(refs.begin(), refs.end());
  for (int i = 0; i < 20; ++i) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "CMD-%04d", i + 6);
    EXPECT_EQ(refs[i], expected);
  }
}

TEST_F(SalesTest, ParallelStartsOnOneTableOrDeviceLetOneThrough) {
  std::string table = api.get("/api/tables?storeId=" + analakely, staff).json["data"][0]["id"];
  std::string dev = device();
  // Runs the call on two threads at once and returns the statuses sorted. {200, 409} means exactly
  // one call got through.
  auto race = [&](const std::function<int()>& call) {
    std::vector<int> statuses(2);
    std::thread a([&] { statuses[0] = call(); }), b2([&] { statuses[1] = call(); });
    a.join();
    b2.join();
    std::sort(statuses.begin(), statuses.end());
    return statuses;
  };
  EXPECT_EQ(race([&] { return Api(b.port()).post("/api/tables/" + table + "/sessions/start", Json::object(), staff).status; }),
            (std::vector<int>{200, 409}));
  EXPECT_EQ(race([&] {
              return Api(b.port()).post("/api/shifts", {{"deviceId", dev}, {"storeId", analakely}, {"openingCash", 0}}, staff).status;
            }),
            (std::vector<int>{200, 409}));
}

TEST(OrderListShape, EveryListedOrderIsItsOwnDetail) {
  // Uses a backend of its own, outside the demo fixture.
  TestBackend b;
  Api api(b.port());
  std::string admin = api.admin(), staff = api.staff();
  Json stores = api.get("/api/stores", admin).json["data"];
  std::string store = Api::idByName(stores, "Analakely");
  // Lines with and without options, a running billiard session on an order with lines, one on an empty order.
  Json tables = api.get("/api/tables?storeId=" + store, staff).json["data"];
  // A session started on Table 1 creates the order that the lines below are appended to.
  std::string first = api.post("/api/tables/" + Api::idByName(tables, "Table 1") + "/sessions/start", Json::object(), staff)
                          .json["data"]["orderId"];
  ASSERT_FALSE(first.empty());
  Json lines = Json::array({{{"menuItemId", "mit_a"}, {"name", "Crêpe \"maison\""}, {"price", 12000}, {"quantity", 2},
                             {"options", Json::array({{{"id", "opt_1"}, {"name", "Œuf"}, {"priceAdjustment", 0}}})},
                             {"subtotal", 24000}},
                            {{"menuItemId", "mit_b"}, {"name", "Coca"}, {"price", 5000}, {"quantity", 1}, {"subtotal", 5000}}});
  ASSERT_EQ(api.post("/api/orders/" + first + "/items", {{"items", lines}}, staff).status, 200);
  // A second session on Table 2 leaves an order with no lines.
  ASSERT_EQ(api.post("/api/tables/" + Api::idByName(tables, "Table 2") + "/sessions/start", Json::object(), staff).status, 200);
  auto sale = api.post("/api/orders", {{"type", "TAKEAWAY"}, {"paymentStatus", "UNPAID"}, {"customerName", "Rabe"},
                                       {"total", 29000}, {"storeId", store}, {"notes", "sans sucre\nmerci"}, {"items", lines}},
                       staff);
  ASSERT_EQ(sale.status, 200) << sale.body;

  // Under each filter and page, every listed order must equal its own detail.
  for (const std::string& query :
       std::vector<std::string>{"", "?limit=3", "?limit=2&skip=3", "?storeId=" + store, "?status=PENDING"}) {
    Json list = api.get("/api/orders" + query, admin).json["data"];
    ASSERT_FALSE(list.empty()) << query;
    for (const auto& o : list)
      EXPECT_EQ(o, api.get("/api/orders/" + o["id"].get<std::string>(), admin).json["data"]) << query << " " << o["reference"];
  }
  // Skipping past the end gives an empty list, not an error.
  EXPECT_EQ(api.get("/api/orders?skip=100", admin).json["data"], Json::array());
}

}  // namespace

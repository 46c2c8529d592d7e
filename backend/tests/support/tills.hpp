// Tills on the demo seed: two active stores ("Analakely" and a "Gare" made here), devices with their shifts, sales
// and what a shift's figures say its drawer should hold.
#pragma once
#include <string>

#include "support/demo_test.hpp"

struct Till {
  std::string device, shift;
};

class TillsTest : public DemoStoreTest {
 protected:
  std::string gare = api.post("/api/stores", {{"name", "Gare"}}, admin).json["data"]["id"];

  Till till(const std::string& key, const std::string& store, double opening = 10000) {
    Till t;
    t.device = api.post("/api/devices/register", {{"deviceKey", key}, {"storeId", store}, {"name", key}}, admin).json["data"]["id"];
    t.shift = openShift(t.device, store, opening);
    return t;
  }
  std::string openShift(const std::string& device, const std::string& store, double opening) {
    auto r = api.post("/api/shifts", {{"deviceId", device}, {"storeId", store}, {"openingCash", opening}}, admin);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"]["id"];
  }
  static Json line(const std::string& name, double price, int qty = 1) {
    return Json{{"menuItemId", "mit_x"}, {"name", name}, {"price", price}, {"quantity", qty}, {"options", Json::array()},
                {"subtotal", price * qty}};
  }
  // A sale of one line at that till; `payment` holds paymentStatus and paymentMethod or payments.
  static Json sale(const std::string& store, const Till& t, const Json& payment, double total) {
    Json body = {{"type", "ON_SITE"}};
    for (auto& [k, v] : payment.items()) body[k] = v;
    body["customerName"] = "Client";
    body["customerPhone"] = "-";
    body["total"] = total;
    body["storeId"] = store;
    if (!t.shift.empty()) body["shiftId"] = t.shift;
    if (!t.device.empty()) body["deviceId"] = t.device;
    body["items"] = Json::array({line("Article", total)});
    return body;
  }
  std::string order(const Json& body) {
    auto r = api.post("/api/orders", body, admin);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["data"]["id"];
  }
  // Opening float + cash taken in sales + cash put in − cash taken out, from the back-end's own figures.
  double expectedCash(const std::string& shift) {
    Json stats = api.get("/api/shifts/" + shift + "/stats", admin).json["data"];
    double cash = stats["byPayment"].value("CASH", 0.0);
    Json moves = api.get("/api/shifts/" + shift + "/movements", admin).json["data"];
    for (const auto& m : moves)
      cash += (m["type"] == "IN" ? 1 : -1) * m["amount"].get<double>();
    return opening(shift) + cash;
  }
  double opening(const std::string& shift) {
    Json shifts = api.get("/api/shifts", admin).json["data"];
    for (const auto& s : shifts)
      if (s["id"] == shift) return s["openingCash"].get<double>();
    return 0;
  }
};

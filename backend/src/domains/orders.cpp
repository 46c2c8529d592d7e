// Orders: creation with a reference, lists, lines, status, payment and notes.
#include "domains/orders.hpp"

#include <cmath>

#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/stock_hooks.hpp"
#include "rules/shift_stats.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

bool isPaymentMethod(const std::string& m) {
  for (const char* k : kPaymentMethods)
    if (m == k) return true;
  return false;
}

struct LineIn {
  std::string menuItemId, name;
  double price;
  int64_t quantity;
  Json options;
  double subtotal;
};

std::vector<LineIn> readLines(const Body& b, bool appending) {
  const Json& items = b.array("items");
  if (items.empty()) {
    if (appending) bad(msg::kNoItemsToAdd);
    Body::invalid("items");
  }
  if (items.size() > 200) Body::invalid("items");
  std::vector<LineIn> out;
  for (const auto& it : items) {
    if (!it.is_object()) Body::wrongType("items", "objet");
    Body l(it);
    LineIn line;
    line.menuItemId = trim(l.str("menuItemId", kNameMax));
    if (line.menuItemId.empty()) Body::required("menuItemId");
    line.name = l.text("name", kNameMax);
    line.price = l.num("price");
    if (line.price < 0) Body::invalid("price");
    line.quantity = l.intg("quantity", 1, 999);
    line.options = Json::array();
    if (l.present("options")) {
      for (const auto& o : l.array("options")) {
        if (!o.is_object()) Body::wrongType("options", "objet");
        Body ob(o);
        double adj = ob.num("priceAdjustment");
        line.options.push_back(Json{{"id", ob.str("id", kNameMax)}, {"name", ob.str("name", kNameMax)}, {"priceAdjustment", money(adj)}});
      }
    }
    line.subtotal = l.num("subtotal");
    if (std::fabs(line.subtotal - line.price * static_cast<double>(line.quantity)) > 0.01)
      bad("Sous-total incohérent pour " + line.name);
    out.push_back(std::move(line));
  }
  return out;
}

void insertLines(Ctx& c, const std::string& orderId, const std::vector<LineIn>& lines) {
  int64_t pos = c.db().scalar("SELECT COALESCE(MAX(position), -1) + 1 FROM order_items WHERE order_id = ?", {orderId});
  for (const auto& l : lines)
    c.db().exec(
        "INSERT INTO order_items (id, order_id, position, kind, menu_item_id, name, price, quantity, options, subtotal, "
        "is_ready) VALUES (?, ?, ?, 'ITEM', ?, ?, ?, ?, ?, ?, 0)",
        {newId("itm"), orderId, pos++, l.menuItemId, l.name, l.price, l.quantity, l.options.dump(), l.subtotal});
}

std::vector<SaleLine> saleLines(const std::vector<LineIn>& lines) {
  std::vector<SaleLine> out;
  for (const auto& l : lines) {
    SaleLine s{l.menuItemId, l.quantity, {}};
    for (const auto& o : l.options) s.optionIds.push_back(o["id"].get<std::string>());
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<Json> idempotentAnswer(Ctx& c, const std::string& route, std::string& key) {
  key = trim(c.header("Idempotency-Key"));
  if (key.empty()) return std::nullopt;
  if (key.size() > 200) bad("Valeur invalide pour Idempotency-Key");
  auto k = c.db().q1("SELECT order_id, created_at, route FROM idempotency_keys WHERE org_id = ? AND key = ?", {c.org(), key});
  if (k && k->i("created_at") > c.now - 24LL * 3600 * 1000 && k->s("route") == route &&
      c.db().q1("SELECT id FROM orders WHERE id = ?", {k->s("order_id")}))
    return orderJson(c.db(), k->s("order_id"));
  return std::nullopt;
}

void rememberKey(Ctx& c, const std::string& route, const std::string& key, const std::string& orderId) {
  if (key.empty()) return;
  c.db().exec(
      "INSERT INTO idempotency_keys (org_id, key, route, order_id, created_at) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (org_id, key) DO UPDATE SET route = excluded.route, order_id = excluded.order_id, "
      "created_at = excluded.created_at",
      {c.org(), key, route, orderId, c.now});
}

Json createOrder(Ctx& c) {
  std::string key;
  if (auto prior = idempotentAnswer(c, "POST /orders", key)) return *prior;
  Body b = c.body();
  std::string type = b.oneOf("type", {"ON_SITE", "TAKEAWAY", "DELIVERY"});
  auto lines = readLines(b, false);
  std::string payStatus = b.oneOf("paymentStatus", {"PAID", "UNPAID"});
  double total = b.num("total");
  bool hasMethod = b.present("paymentMethod"), hasParts = b.present("payments");
  std::optional<std::string> method;
  Json parts = Json::array();
  if (payStatus == "UNPAID") {
    if (hasMethod || hasParts) bad(msg::kUnpaidNoPayment);
  } else {
    if (hasMethod == hasParts) bad(hasMethod ? msg::kPaymentMethodInvalid : msg::kPaymentMethodRequired);
    if (hasMethod) {
      method = b.str("paymentMethod");
      if (!isPaymentMethod(*method)) bad(msg::kPaymentMethodInvalid);
    } else {
      double sum = 0;
      for (const auto& p : b.array("payments")) {
        if (!p.is_object()) Body::wrongType("payments", "objet");
        Body pb(p);
        std::string m = pb.str("method");
        if (!isPaymentMethod(m)) bad(msg::kPaymentMethodInvalid);
        double a = pb.num("amount");
        if (a <= 0) bad(msg::kAmountInvalid);
        sum += a;
        parts.push_back(Json{{"method", m}, {"amount", money(a)}});
      }
      if (parts.empty() ? std::fabs(total) > 0.01 : std::fabs(sum - total) > 1.0) bad(msg::kPaymentsSum);
    }
  }
  double sigma = 0;
  for (const auto& l : lines) sigma += l.subtotal;
  double packaging = 0;
  if (type == "ON_SITE") {
    if (std::fabs(total - sigma) > 0.01) bad("Total incohérent : attendu " + formatAmount(sigma) + ", reçu " + formatAmount(total));
  } else {
    packaging = total - sigma;
    if (packaging < -0.01) bad("Total incohérent : attendu " + formatAmount(sigma) + ", reçu " + formatAmount(total));
    if (packaging < 0) packaging = 0;
  }
  std::string customerName = b.text("customerName", kNameMax);
  std::string phone = b.optStr("customerPhone", kNameMax).value_or("-");
  auto notes = b.optStr("notes", kNoteMax);
  auto storeId = b.optStr("storeId", kNameMax), shiftId = b.optStr("shiftId", kNameMax),
       deviceId = b.optStr("deviceId", kNameMax);
  if (storeId) {
    c.requireStore(*storeId);
    if (!c.db().q1("SELECT id FROM stores WHERE id = ? AND is_active = 1", {*storeId})) conflict(msg::kStoreInactive);
  } else if (!c.isAdmin()) {
    forbidden(msg::kStoreDenied);
  }
  checkShiftAndDevice(c, storeId, shiftId, deviceId);

  std::string id = newId("ord");
  bool paid = payStatus == "PAID";
  std::string ref = nextReference(c.db(), c.org());
  c.db().exec(
      "INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, payment_method, payments, "
      "customer_name, customer_phone, total, packaging_total, notes, store_id, shift_id, device_id, created_by, "
      "created_at, paid_at, paid_shift_id) VALUES (?, ?, (SELECT order_seq FROM organizations WHERE id = ?), ?, 'TILL', "
      "?, 'PENDING', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, c.org(), c.org(), ref, type, payStatus, method, paid && !parts.empty() ? Arg(parts.dump()) : Arg(nullptr),
       customerName, phone, total, packaging, notes, storeId, shiftId, deviceId, c.who().userId, c.now,
       paid ? Arg(c.now) : Arg(nullptr), paid ? Arg(shiftId) : Arg(nullptr)});
  insertLines(c, id, lines);
  if (storeId) stockOnSale(c, id, *storeId, ref, saleLines(lines));
  rememberKey(c, "POST /orders", key, id);
  return orderJson(c.db(), id);
}

Json listOrders(Ctx& c) {
  Query q = c.query();
  std::string sql = "SELECT id FROM orders WHERE org_id = ?";
  std::vector<Arg> args{c.org()};
  if (auto s = q.opt("status")) {
    if (*s != "PENDING" && *s != "DELIVERED" && *s != "CANCELLED") bad("Paramètre invalide : status");
    sql += " AND status = ?";
    args.emplace_back(*s);
  }
  c.scopeToStores(sql, args);
  if (auto d = q.opt("deviceId")) {
    sql += " AND device_id = ?";
    args.emplace_back(*d);
  }
  if (auto f = q.optTime("from")) {
    sql += " AND created_at >= ?";
    args.emplace_back(*f);
  }
  if (auto t = q.optTime("to")) {
    sql += " AND created_at <= ?";
    args.emplace_back(*t);
  }
  auto limit = q.optInt("limit", 1, 500);
  auto skip = q.optInt("skip", 0, 1000000000);
  sql += " ORDER BY created_at DESC, rowid DESC";
  if (limit) {
    sql += " LIMIT ? OFFSET ?";
    args.emplace_back(*limit);
    args.emplace_back(skip.value_or(0));
  } else if (skip) {
    sql += " LIMIT -1 OFFSET ?";
    args.emplace_back(*skip);
  }
  Json out = Json::array();
  for (auto& r : c.db().q(sql, args)) out.push_back(orderJson(c.db(), r.s("id")));
  return out;
}

Json getOrder(Ctx& c) { return orderJson(c.db(), requireOrder(c, c.param("id")).s("id")); }

Json appendItems(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  std::string route = "POST /orders/" + o.s("id") + "/items", key;
  if (auto prior = idempotentAnswer(c, route, key)) return *prior;
  auto lines = readLines(c.body(), true);
  if (!isOpenOrder(o)) conflict(msg::kOrderNotOpen);
  if (o.s("status") == "DELIVERED") conflict(msg::kOrderDeliveredNoAppend);
  double sigma = 0, packaging = 0;
  for (const auto& l : lines) {
    sigma += l.subtotal;
    if (o.s("type") != "ON_SITE") {
      auto item = c.db().q1("SELECT packaging_price FROM menu_items WHERE id = ? AND org_id = ?", {l.menuItemId, c.org()});
      if (item) packaging += item->d("packaging_price") * static_cast<double>(l.quantity);
    }
  }
  insertLines(c, o.s("id"), lines);
  c.db().exec("UPDATE orders SET total = total + ?, packaging_total = packaging_total + ? WHERE id = ?",
              {sigma + packaging, packaging, o.s("id")});
  deriveStatus(c.db(), o.s("id"));
  if (!o.null("store_id")) stockOnSale(c, o.s("id"), o.s("store_id"), o.s("reference"), saleLines(lines));
  rememberKey(c, route, key, o.s("id"));
  return orderJson(c.db(), o.s("id"));
}

Json setStatus(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  std::string status = c.body().str("status");
  if (status == "DELIVERED") bad(msg::kDeliveredAuto);
  if (status != "CANCELLED") Body::invalid("status");
  if (o.s("status") != "PENDING") conflict(msg::kOnlyPendingCancel);
  if (hasRunningSession(c.db(), o.s("id"))) conflict(msg::kSessionRunningCancel);
  c.db().exec("UPDATE orders SET status = 'CANCELLED' WHERE id = ?", {o.s("id")});
  stockOnCancel(c, o.s("id"));
  return orderJson(c.db(), o.s("id"));
}

Json setReady(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  bool ready = c.body().boolean("isReady");
  if (o.s("status") == "CANCELLED") conflict(msg::kOrderCancelled);
  if (c.db().exec("UPDATE order_items SET is_ready = ? WHERE id = ? AND order_id = ?", {ready, c.param("itemId"), o.s("id")}) == 0)
    notFound("Ligne de commande");
  deriveStatus(c.db(), o.s("id"));
  return orderJson(c.db(), o.s("id"));
}

Json setPayment(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  Body b = c.body();
  std::string status = b.oneOf("paymentStatus", {"PAID", "UNPAID"});
  if (o.s("status") == "CANCELLED") conflict(msg::kCancelledNoPay);
  if (status == "UNPAID") {
    c.db().exec(
        "UPDATE orders SET payment_status = 'UNPAID', payment_method = NULL, payments = NULL, paid_at = NULL, "
        "paid_shift_id = NULL WHERE id = ?",
        {o.s("id")});
    return orderJson(c.db(), o.s("id"));
  }
  if (hasRunningSession(c.db(), o.s("id"))) conflict(msg::kSessionRunningPay);
  if (!b.present("paymentMethod")) bad(msg::kPaymentMethodRequired);
  std::string method = b.raw("paymentMethod").is_string() ? b.raw("paymentMethod").get<std::string>() : "";
  if (!isPaymentMethod(method)) bad(msg::kPaymentMethodInvalid);
  // The receiving shift: the order's own shift while open, else the open shift of its device.
  std::optional<std::string> receiving;
  if (!o.null("shift_id") && c.db().q1("SELECT id FROM shifts WHERE id = ? AND status = 'OPEN'", {o.s("shift_id")}))
    receiving = o.s("shift_id");
  else if (!o.null("device_id"))
    if (auto s = c.db().q1("SELECT id FROM shifts WHERE device_id = ? AND status = 'OPEN'", {o.s("device_id")}))
      receiving = s->s("id");
  c.db().exec(
      "UPDATE orders SET payment_status = 'PAID', payment_method = ?, payments = NULL, paid_at = ?, paid_shift_id = ? "
      "WHERE id = ?",
      {method, c.now, receiving, o.s("id")});
  return orderJson(c.db(), o.s("id"));
}

Json setNotes(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  Body b = c.body();
  if (!b.has("notes")) Body::required("notes");
  std::string notes = b.str("notes", kNoteMax);
  c.db().exec("UPDATE orders SET notes = ? WHERE id = ?", {notes, o.s("id")});
  return orderJson(c.db(), o.s("id"));
}

}  // namespace

std::string formatAmount(double v) { return money(v).dump(); }

bool isOpenOrder(const Row& o) { return o.s("payment_status") == "UNPAID" && o.s("status") != "CANCELLED"; }

bool hasRunningSession(Db& db, const std::string& orderId) {
  return db.q1("SELECT id FROM table_sessions WHERE order_id = ? AND status = 'RUNNING'", {orderId}).has_value();
}

std::string nextReference(Db& db, const std::string& orgId) {
  db.exec("UPDATE organizations SET order_seq = order_seq + 1 WHERE id = ?", {orgId});
  int64_t seq = db.scalar("SELECT order_seq FROM organizations WHERE id = ?", {orgId});
  char ref[32];
  std::snprintf(ref, sizeof ref, "CMD-%04lld", static_cast<long long>(seq));
  return ref;
}

Row requireOrder(Ctx& c, const std::string& orderId) {
  auto o = c.db().q1("SELECT * FROM orders WHERE id = ? AND org_id = ?", {orderId, c.org()});
  if (!o) notFound("Commande");
  if (o->null("store_id")) {
    if (!c.isAdmin()) forbidden(msg::kStoreDenied);
  } else {
    c.requireStoreAccess(o->s("store_id"));
  }
  return *o;
}

void checkShiftAndDevice(Ctx& c, const std::optional<std::string>& storeId, const std::optional<std::string>& shiftId,
                         const std::optional<std::string>& deviceId) {
  if (deviceId && !c.db().q1("SELECT id FROM devices WHERE id = ? AND org_id = ?", {*deviceId, c.org()}))
    notFound("Caisse");
  if (!shiftId) return;
  auto s = c.db().q1("SELECT * FROM shifts WHERE id = ? AND org_id = ?", {*shiftId, c.org()});
  if (!s) notFound("Période de travail");
  if (s->s("status") != "OPEN") conflict(msg::kShiftClosedForOrder);
  if (storeId && s->s("store_id") != *storeId) conflict(msg::kShiftOtherStore);
  if (deviceId && s->s("device_id") != *deviceId) conflict(msg::kShiftOtherDevice);
}

std::string createBareOrder(Ctx& c, const std::string& storeId, const std::string& customerName,
                            const std::string& phone, const std::optional<std::string>& shiftId,
                            const std::optional<std::string>& deviceId, const std::string& origin) {
  std::string id = newId("ord");
  std::string ref = nextReference(c.db(), c.org());
  c.db().exec(
      "INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, customer_name, "
      "customer_phone, total, packaging_total, store_id, shift_id, device_id, created_by, created_at) "
      "VALUES (?, ?, (SELECT order_seq FROM organizations WHERE id = ?), ?, ?, 'ON_SITE', 'PENDING', 'UNPAID', ?, ?, 0, 0, "
      "?, ?, ?, ?, ?)",
      {id, c.org(), c.org(), ref, origin, customerName, phone, storeId, shiftId, deviceId, c.who().userId, c.now});
  return id;
}

void appendBilliardLine(Ctx& c, const std::string& orderId, const std::string& name, double price) {
  int64_t pos = c.db().scalar("SELECT COALESCE(MAX(position), -1) + 1 FROM order_items WHERE order_id = ?", {orderId});
  c.db().exec(
      "INSERT INTO order_items (id, order_id, position, kind, menu_item_id, name, price, quantity, options, subtotal, "
      "is_ready) VALUES (?, ?, ?, 'BILLIARD', NULL, ?, ?, 1, '[]', ?, 0)",
      {newId("itm"), orderId, pos, name, price, price});
  c.db().exec("UPDATE orders SET total = total + ? WHERE id = ?", {price, orderId});
  deriveStatus(c.db(), orderId);
}

void deriveStatus(Db& db, const std::string& orderId) {
  auto o = db.q1("SELECT status FROM orders WHERE id = ?", {orderId});
  if (!o || o->s("status") == "CANCELLED") return;
  int64_t lines = db.scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {orderId});
  int64_t ready = db.scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ? AND is_ready = 1", {orderId});
  db.exec("UPDATE orders SET status = ? WHERE id = ?", {lines > 0 && ready == lines ? "DELIVERED" : "PENDING", orderId});
}

Json orderJson(Db& db, const std::string& orderId) {
  auto o = db.q1(
      "SELECT o.*, u.full_name AS creator_name, s.name AS store_name, s.address AS store_address, d.name AS device_name "
      "FROM orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN stores s ON s.id = o.store_id "
      "LEFT JOIN devices d ON d.id = o.device_id WHERE o.id = ?",
      {orderId});
  if (!o) return nullptr;
  Json j = {{"id", o->s("id")}, {"reference", o->s("reference")}, {"type", o->s("type")}};
  if (!o->null("payments")) j["payments"] = parseStored(o->s("payments"), Json::array());
  if (!o->null("payment_method")) j["paymentMethod"] = o->s("payment_method");
  j["paymentStatus"] = o->s("payment_status");
  j["customerName"] = o->s("customer_name");
  j["customerPhone"] = o->s("customer_phone");
  j["total"] = money(o->d("total"));
  if (!o->null("notes")) j["notes"] = o->s("notes");
  if (!o->null("store_id")) j["storeId"] = o->s("store_id");
  if (!o->null("shift_id")) j["shiftId"] = o->s("shift_id");
  if (!o->null("device_id")) j["deviceId"] = o->s("device_id");
  Json items = Json::array();
  for (auto& i : db.q("SELECT * FROM order_items WHERE order_id = ? ORDER BY position, rowid", {orderId})) {
    Json it = {{"id", i.s("id")}};
    if (!i.null("menu_item_id")) it["menuItemId"] = i.s("menu_item_id");
    it["name"] = i.s("name");
    it["price"] = money(i.d("price"));
    it["quantity"] = i.i("quantity");
    it["options"] = parseStored(i.s("options"), Json::array());
    it["subtotal"] = money(i.d("subtotal"));
    it["isReady"] = i.b("is_ready");
    items.push_back(std::move(it));
  }
  j["items"] = std::move(items);
  j["status"] = o->s("status");
  j["createdAt"] = isoFormat(o->i("created_at"));
  if (!o->null("created_by")) j["createdBy"] = Json{{"id", o->s("created_by")}, {"fullName", o->s("creator_name")}};
  if (!o->null("store_id")) {
    Json s = {{"id", o->s("store_id")}, {"name", o->s("store_name")}};
    if (!o->null("store_address")) s["address"] = o->s("store_address");
    j["store"] = s;
  }
  if (!o->null("device_id")) j["device"] = Json{{"id", o->s("device_id")}, {"name", o->s("device_name")}};
  if (!o->null("delivery_address")) j["deliveryAddress"] = o->s("delivery_address");
  if (!o->null("delivery_fee")) j["deliveryFee"] = money(o->d("delivery_fee"));
  j["packagingTotal"] = money(o->d("packaging_total"));
  Json sessions = Json::array();
  for (auto& s : db.q(
           "SELECT ts.id, ts.started_at, t.id AS table_id, t.name AS table_name FROM table_sessions ts "
           "JOIN pool_tables t ON t.id = ts.table_id WHERE ts.order_id = ? AND ts.status = 'RUNNING' "
           "ORDER BY ts.started_at DESC, ts.rowid DESC",
           {orderId}))
    sessions.push_back(Json{{"id", s.s("id")},
                            {"startedAt", isoFormat(s.i("started_at"))},
                            {"table", Json{{"id", s.s("table_id")}, {"name", s.s("table_name")}}}});
  j["tableSessions"] = std::move(sessions);
  if (!o->null("paid_at")) j["paidAt"] = isoFormat(o->i("paid_at"));
  return j;
}

std::vector<RouteSpec> orderRoutes() {
  return {
      {Method::Post, "/orders", Access::Member, Env::Data, createOrder},
      {Method::Get, "/orders", Access::Member, Env::Data, listOrders},
      {Method::Get, "/orders/{id}", Access::Member, Env::Data, getOrder},
      {Method::Post, "/orders/{id}/items", Access::Member, Env::Data, appendItems},
      {Method::Patch, "/orders/{id}/status", Access::Admin, Env::Data, setStatus},
      {Method::Patch, "/orders/{id}/items/{itemId}/ready", Access::Member, Env::Data, setReady},
      {Method::Patch, "/orders/{id}/payment", Access::Member, Env::Data, setPayment},
      {Method::Patch, "/orders/{id}/notes", Access::Member, Env::Data, setNotes},
  };
}

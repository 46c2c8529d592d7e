#include "domains/orders/order_store.hpp"

#include "domains/common.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_hooks.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

#include <unordered_map>

namespace {

// An answer object whose keys are distinct by construction: each goes at the end, without ordered_json's search
// through the keys already there, into room taken once.
class Shape {
 public:
  explicit Shape(size_t size) : j_(Json::object()), o_(j_.get_ref<Json::object_t&>()) { o_.reserve(size); }
  Shape& put(const char* key, Json value) {
    o_.emplace_back(key, std::move(value));
    return *this;
  }
  Json done() { return std::move(j_); }

 private:
  Json j_;
  Json::object_t& o_;
};

}  // namespace

OrderRef insertOrder(Db& db, const std::string& orgId, const NewOrder& o) {
  std::string id = newId("ord");
  std::string ref = nextReference(db, orgId);
  db.exec(
      "INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, payment_method, payments, "
      "customer_name, customer_phone, total, packaging_total, delivery_fee, delivery_address, notes, store_id, shift_id, "
      "device_id, created_by, created_at, paid_at, paid_shift_id) VALUES (?, ?, (SELECT order_seq FROM organizations "
      "WHERE id = ?), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, orgId, orgId, ref, o.origin, o.type, o.status, o.paymentStatus, o.paymentMethod, o.payments, o.customerName,
       o.customerPhone, o.total, o.packagingTotal, o.deliveryFee, o.deliveryAddress, o.notes, o.storeId, o.shiftId,
       o.deviceId, o.createdBy, o.createdAt, o.paidAt, o.paidShiftId});
  return OrderRef{id, ref};
}

void insertLines(Db& db, const std::string& orderId, const std::vector<NewLine>& lines) {
  int64_t pos = db.scalar("SELECT COALESCE(MAX(position), -1) + 1 FROM order_items WHERE order_id = ?", {orderId});
  for (const auto& l : lines)
    db.exec(
        "INSERT INTO order_items (id, order_id, position, kind, menu_item_id, name, price, quantity, options, subtotal, "
        "is_ready) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {newId("itm"), orderId, pos++, l.kind, l.menuItemId, l.name, l.price, l.quantity, l.options, l.subtotal, l.ready});
}

std::optional<Row> findOrder(Db& db, const std::string& orderId) {
  return db.q1("SELECT * FROM orders WHERE id = ?", {orderId});
}

bool hasLines(Db& db, const std::string& orderId) {
  return db.q1("SELECT id FROM order_items WHERE order_id = ? LIMIT 1", {orderId}).has_value();
}

void cancelOrder(Ctx& c, const Row& o) {
  if (o.s("status") != "PENDING") conflict(msg::kOnlyPendingCancel);
  if (hasRunningSession(c.db(), o.s("id"))) conflict(msg::kSessionRunningCancel);
  c.db().exec("UPDATE orders SET status = 'CANCELLED' WHERE id = ?", {o.s("id")});
  stockOnCancel(c, o.s("id"));
}

Json openOrdersJson(Db& db, const std::string& orgId, const std::string& storeId) {
  Json out = Json::array();
  db.each(
      // Answered from orders_open alone: "+org_id" keeps the planner off the wider store index, and
      // "<> 'CANCELLED'" stays for the partial index. The delivered ones are done with: they take no more lines.
      "SELECT id, reference, customer_name, total FROM orders WHERE +org_id = ? AND store_id = ? "
      "AND payment_status = 'UNPAID' AND status <> 'CANCELLED' AND status = 'PENDING' "
      "ORDER BY created_at DESC, rowid DESC",
      {orgId, storeId}, [&](const RowView& r) {
        out.push_back(Shape(4)
                          .put("id", r.text(0))
                          .put("reference", r.text(1))
                          .put("customerName", r.text(2))
                          .put("total", money(r.d(3)))
                          .done());
      });
  return out;
}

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
    requireStoreAccess(c, o->s("store_id"));
  }
  return *o;
}

std::string createBareOrder(Ctx& c, const std::string& storeId, const std::string& customerName,
                            const std::string& phone, const std::optional<std::string>& shiftId,
                            const std::optional<std::string>& deviceId, const std::string& origin) {
  NewOrder o;
  o.origin = origin;
  o.type = "ON_SITE";
  o.customerName = customerName;
  o.customerPhone = phone;
  o.storeId = storeId;
  o.shiftId = shiftId;
  o.deviceId = deviceId;
  o.createdBy = c.who().userId;
  o.createdAt = c.now;
  return insertOrder(c.db(), c.org(), o).id;
}

void appendBilliardLine(Ctx& c, const std::string& orderId, const std::string& name, double price) {
  NewLine line;
  line.kind = "BILLIARD";
  line.name = name;
  line.price = price;
  line.subtotal = price;
  insertLines(c.db(), orderId, {line});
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

namespace {

const char* kOrderRowSql =
    "SELECT o.*, u.full_name AS creator_name, s.name AS store_name, s.address AS store_address, d.name AS device_name "
    "FROM orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN stores s ON s.id = o.store_id "
    "LEFT JOIN devices d ON d.id = o.device_id ";

Json itemJson(const Row& i) {
  Shape it(8);
  it.put("id", i.s("id"));
  if (!i.null("menu_item_id")) it.put("menuItemId", i.s("menu_item_id"));
  it.put("name", i.s("name"))
      .put("price", money(i.d("price")))
      .put("quantity", i.i("quantity"))
      .put("options", i.s("options") == "[]" ? Json::array() : parseStored(i.s("options"), Json::array()))
      .put("subtotal", money(i.d("subtotal")))
      .put("isReady", i.b("is_ready"));
  return it.done();
}

Json sessionJson(const Row& s) {
  return Shape(3)
      .put("id", s.s("id"))
      .put("startedAt", isoFormat(s.i("started_at")))
      .put("table", Shape(2).put("id", s.s("table_id")).put("name", s.s("table_name")).done())
      .done();
}

// One order's answer from its row (kOrderRowSql), its lines and its running table sessions.
Json orderShape(const Row& o, Json items, Json sessions) {
  Shape j(24);
  j.put("id", o.s("id")).put("reference", o.s("reference")).put("type", o.s("type"));
  if (!o.null("payments")) j.put("payments", parseStored(o.s("payments"), Json::array()));
  if (!o.null("payment_method")) j.put("paymentMethod", o.s("payment_method"));
  j.put("paymentStatus", o.s("payment_status"))
      .put("customerName", o.s("customer_name"))
      .put("customerPhone", o.s("customer_phone"))
      .put("total", money(o.d("total")));
  if (!o.null("notes")) j.put("notes", o.s("notes"));
  if (!o.null("store_id")) j.put("storeId", o.s("store_id"));
  if (!o.null("shift_id")) j.put("shiftId", o.s("shift_id"));
  if (!o.null("device_id")) j.put("deviceId", o.s("device_id"));
  j.put("items", std::move(items)).put("status", o.s("status")).put("createdAt", isoFormat(o.i("created_at")));
  if (!o.null("created_by"))
    j.put("createdBy", Shape(2).put("id", o.s("created_by")).put("fullName", o.s("creator_name")).done());
  if (!o.null("store_id")) {
    Shape st(3);
    st.put("id", o.s("store_id")).put("name", o.s("store_name"));
    if (!o.null("store_address")) st.put("address", o.s("store_address"));
    j.put("store", st.done());
  }
  if (!o.null("device_id"))
    j.put("device", Shape(2).put("id", o.s("device_id")).put("name", o.s("device_name")).done());
  if (!o.null("delivery_address")) j.put("deliveryAddress", o.s("delivery_address"));
  if (!o.null("delivery_fee")) j.put("deliveryFee", money(o.d("delivery_fee")));
  j.put("packagingTotal", money(o.d("packaging_total"))).put("tableSessions", std::move(sessions));
  if (!o.null("paid_at")) j.put("paidAt", isoFormat(o.i("paid_at")));
  return j.done();
}

}  // namespace

Json orderJson(Db& db, const std::string& orderId) {
  auto o = db.q1(std::string(kOrderRowSql) + "WHERE o.id = ?", {orderId});
  if (!o) return nullptr;
  Json items = Json::array();
  for (auto& i : db.q("SELECT * FROM order_items WHERE order_id = ? ORDER BY position, rowid", {orderId}))
    items.push_back(itemJson(i));
  Json sessions = Json::array();
  for (auto& s : db.q(
           "SELECT ts.id, ts.started_at, t.id AS table_id, t.name AS table_name FROM table_sessions ts "
           "JOIN pool_tables t ON t.id = ts.table_id WHERE ts.order_id = ? AND ts.status = 'RUNNING' "
           "ORDER BY ts.started_at DESC, ts.rowid DESC",
           {orderId}))
    sessions.push_back(sessionJson(s));
  return orderShape(*o, std::move(items), std::move(sessions));
}

std::vector<Json> ordersJson(Db& db, const std::vector<int64_t>& rowids) {
  if (rowids.empty()) return {};
  // The keys go in as one JSON array, so each statement is prepared once whatever the number of orders.
  std::string keys = Json(rowids).dump();
  auto rows = db.q(std::string(kOrderRowSql) + "JOIN json_each(?) k ON o.rowid = k.value ORDER BY k.key", {keys});
  Json ids = Json::array();
  for (const auto& o : rows) ids.push_back(o.s("id"));
  std::string idKeys = ids.dump();
  std::unordered_map<std::string, Json> items, sessions;
  for (auto& i : db.q("SELECT i.* FROM json_each(?) k JOIN order_items i ON i.order_id = k.value "
                      "ORDER BY k.key, i.position, i.rowid",
                      {idKeys})) {
    auto [at, _] = items.try_emplace(i.s("order_id"), Json::array());
    at->second.push_back(itemJson(i));
  }
  for (auto& s : db.q(
           "SELECT ts.id, ts.order_id, ts.started_at, t.id AS table_id, t.name AS table_name FROM table_sessions ts "
           "JOIN pool_tables t ON t.id = ts.table_id WHERE ts.order_id IN (SELECT value FROM json_each(?)) "
           "AND ts.status = 'RUNNING' ORDER BY ts.order_id, ts.started_at DESC, ts.rowid DESC",
           {idKeys})) {
    auto [at, _] = sessions.try_emplace(s.s("order_id"), Json::array());
    at->second.push_back(sessionJson(s));
  }
  std::vector<Json> out;
  out.reserve(rows.size());
  for (const auto& o : rows) {
    auto i = items.find(o.s("id"));
    auto s = sessions.find(o.s("id"));
    out.push_back(orderShape(o, i == items.end() ? Json::array() : std::move(i->second),
                             s == sessions.end() ? Json::array() : std::move(s->second)));
  }
  return out;
}

#include "domains/orders/order_store.hpp"

#include <unordered_map>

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

const char* const kOrderSelect =
    "SELECT o.*, u.full_name AS creator_name, s.name AS store_name, s.address AS store_address, d.name AS device_name "
    "FROM orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN stores s ON s.id = o.store_id "
    "LEFT JOIN devices d ON d.id = o.device_id";
const char* const kSessionSelect =
    "SELECT ts.order_id, ts.id, ts.started_at, t.id AS table_id, t.name AS table_name FROM table_sessions ts "
    "JOIN pool_tables t ON t.id = ts.table_id WHERE ts.status = 'RUNNING'";

Json itemShape(const Row& i) {
  Json it = {{"id", i.s("id")}};
  if (!i.null("menu_item_id")) it["menuItemId"] = i.s("menu_item_id");
  it["name"] = i.s("name");
  it["price"] = money(i.d("price"));
  it["quantity"] = i.i("quantity");
  it["options"] = parseStored(i.s("options"), Json::array());
  it["subtotal"] = money(i.d("subtotal"));
  it["isReady"] = i.b("is_ready");
  return it;
}

Json sessionShape(const Row& s) {
  return Json{{"id", s.s("id")},
              {"startedAt", isoFormat(s.i("started_at"))},
              {"table", Json{{"id", s.s("table_id")}, {"name", s.s("table_name")}}}};
}

// The order record from its joined row, its lines in position order and its running sessions, newest first.
Json orderShape(const Row& o, Json items, Json sessions) {
  Json j = {{"id", o.s("id")}, {"reference", o.s("reference")}, {"type", o.s("type")}};
  if (!o.null("payments")) j["payments"] = parseStored(o.s("payments"), Json::array());
  if (!o.null("payment_method")) j["paymentMethod"] = o.s("payment_method");
  j["paymentStatus"] = o.s("payment_status");
  j["customerName"] = o.s("customer_name");
  j["customerPhone"] = o.s("customer_phone");
  j["total"] = money(o.d("total"));
  if (!o.null("notes")) j["notes"] = o.s("notes");
  if (!o.null("store_id")) j["storeId"] = o.s("store_id");
  if (!o.null("shift_id")) j["shiftId"] = o.s("shift_id");
  if (!o.null("device_id")) j["deviceId"] = o.s("device_id");
  j["items"] = std::move(items);
  j["status"] = o.s("status");
  j["createdAt"] = isoFormat(o.i("created_at"));
  if (!o.null("created_by")) j["createdBy"] = Json{{"id", o.s("created_by")}, {"fullName", o.s("creator_name")}};
  if (!o.null("store_id")) {
    Json s = {{"id", o.s("store_id")}, {"name", o.s("store_name")}};
    if (!o.null("store_address")) s["address"] = o.s("store_address");
    j["store"] = s;
  }
  if (!o.null("device_id")) j["device"] = Json{{"id", o.s("device_id")}, {"name", o.s("device_name")}};
  if (!o.null("delivery_address")) j["deliveryAddress"] = o.s("delivery_address");
  if (!o.null("delivery_fee")) j["deliveryFee"] = money(o.d("delivery_fee"));
  j["packagingTotal"] = money(o.d("packaging_total"));
  j["tableSessions"] = std::move(sessions);
  if (!o.null("paid_at")) j["paidAt"] = isoFormat(o.i("paid_at"));
  return j;
}

}  // namespace

Json orderJson(Db& db, const std::string& orderId) {
  auto o = db.q1(std::string(kOrderSelect) + " WHERE o.id = ?", {orderId});
  if (!o) return nullptr;
  Json items = Json::array();
  for (auto& i : db.q("SELECT * FROM order_items WHERE order_id = ? ORDER BY position, rowid", {orderId}))
    items.push_back(itemShape(i));
  Json sessions = Json::array();
  for (auto& s : db.q(std::string(kSessionSelect) + " AND ts.order_id = ? ORDER BY ts.started_at DESC, ts.rowid DESC",
                      {orderId}))
    sessions.push_back(sessionShape(s));
  return orderShape(*o, std::move(items), std::move(sessions));
}

// The list's records are written by SQLite itself, key by key as orderShape writes them: a month of orders is tens
// of thousands of lines, and building then dumping a JSON tree of them costs several times the reading.
// An amount as money() writes it: a whole number without decimals, else the shorter of 15 or 17 significant digits
// that reads back as the same double.
#define MONEY(x) \
  "(CASE WHEN " x " = CAST(" x " AS INTEGER) AND abs(" x ") < 9.0e15 THEN CAST(CAST(" x " AS INTEGER) AS TEXT) " \
  "WHEN CAST(printf('%!.15g', " x ") AS REAL) = " x " THEN printf('%!.15g', " x ") ELSE printf('%!.17g', " x ") END)"
#define ISO(x) \
  "('\"' || strftime('%Y-%m-%dT%H:%M:%S', " x " / 1000, 'unixepoch') || printf('.%03dZ\"', " x " % 1000))"
#define STORED(x) "(CASE WHEN json_valid(" x ") THEN json(" x ") ELSE '[]' END)"
#define OPT(col, key, value) "(CASE WHEN " col " IS NULL THEN '' ELSE '," key ":' || " value " END)"

namespace {

const char* const kListOrders =
    "SELECT o.id, '{\"id\":' || json_quote(o.id) || ',\"reference\":' || json_quote(o.reference) || "
    "',\"type\":' || json_quote(o.type) || " OPT("o.payments", "\"payments\"", STORED("o.payments")) " || "
    OPT("o.payment_method", "\"paymentMethod\"", "json_quote(o.payment_method)") " || "
    "',\"paymentStatus\":' || json_quote(o.payment_status) || ',\"customerName\":' || json_quote(o.customer_name) || "
    "',\"customerPhone\":' || json_quote(o.customer_phone) || ',\"total\":' || " MONEY("o.total") " || "
    OPT("o.notes", "\"notes\"", "json_quote(o.notes)") " || " OPT("o.store_id", "\"storeId\"", "json_quote(o.store_id)")
    " || " OPT("o.shift_id", "\"shiftId\"", "json_quote(o.shift_id)") " || "
    OPT("o.device_id", "\"deviceId\"", "json_quote(o.device_id)") " AS head, "
    "',\"status\":' || json_quote(o.status) || ',\"createdAt\":' || " ISO("o.created_at") " || "
    OPT("o.created_by", "\"createdBy\"",
        "'{\"id\":' || json_quote(o.created_by) || ',\"fullName\":' || json_quote(COALESCE(u.full_name, '')) || '}'")
    " || "
    OPT("o.store_id", "\"store\"",
        "'{\"id\":' || json_quote(o.store_id) || ',\"name\":' || json_quote(COALESCE(s.name, '')) || "
        "(CASE WHEN s.address IS NULL THEN '' ELSE ',\"address\":' || json_quote(s.address) END) || '}'")
    " || "
    OPT("o.device_id", "\"device\"",
        "'{\"id\":' || json_quote(o.device_id) || ',\"name\":' || json_quote(COALESCE(d.name, '')) || '}'")
    " || " OPT("o.delivery_address", "\"deliveryAddress\"", "json_quote(o.delivery_address)") " || "
    OPT("o.delivery_fee", "\"deliveryFee\"", MONEY("o.delivery_fee")) " || ',\"packagingTotal\":' || "
    MONEY("o.packaging_total") " AS mid, " OPT("o.paid_at", "\"paidAt\"", ISO("o.paid_at")) " AS tail "
    "FROM orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN stores s ON s.id = o.store_id "
    "LEFT JOIN devices d ON d.id = o.device_id WHERE o.id IN (SELECT value FROM json_each(?))";

const char* const kListItems =
    "SELECT i.order_id, '{\"id\":' || json_quote(i.id) || "
    OPT("i.menu_item_id", "\"menuItemId\"", "json_quote(i.menu_item_id)") " || ',\"name\":' || json_quote(i.name) || "
    "',\"price\":' || " MONEY("i.price") " || ',\"quantity\":' || i.quantity || ',\"options\":' || " STORED("i.options")
    " || ',\"subtotal\":' || " MONEY("i.subtotal") " || ',\"isReady\":' || "
    "(CASE WHEN i.is_ready THEN 'true' ELSE 'false' END) || '}' AS j "
    "FROM order_items i WHERE i.order_id IN (SELECT value FROM json_each(?)) ORDER BY i.order_id, i.position, i.rowid";

const char* const kListSessions =
    "SELECT ts.order_id, '{\"id\":' || json_quote(ts.id) || ',\"startedAt\":' || " ISO("ts.started_at") " || "
    "',\"table\":{\"id\":' || json_quote(t.id) || ',\"name\":' || json_quote(t.name) || '}}' AS j "
    "FROM table_sessions ts JOIN pool_tables t ON t.id = ts.table_id WHERE ts.status = 'RUNNING' "
    "AND ts.order_id IN (SELECT value FROM json_each(?)) ORDER BY ts.started_at DESC, ts.rowid DESC";

#undef MONEY
#undef ISO
#undef STORED
#undef OPT

// A text column read in place (the list's texts are megabytes: no copy of them is made).
const std::string& textOf(const Row& row, const char* column) {
  static const std::string none;
  const auto* text = std::get_if<std::string>(&row.at(column));
  return text ? *text : none;
}

// Each key's JSON texts joined into arrays, in the order the statement gave them.
std::unordered_map<std::string, std::string> arraysByOrder(Db& db, const char* sql, const std::string& ids) {
  std::unordered_map<std::string, std::string> out;
  for (auto& r : db.q(sql, {ids})) {
    std::string& text = out[textOf(r, "order_id")];
    text += text.empty() ? "[" : ",";
    text += textOf(r, "j");
  }
  for (auto& [_, text] : out) text += "]";
  return out;
}

}  // namespace

std::string orderListText(Db& db, const std::vector<std::string>& orderIds) {
  if (orderIds.empty()) return "[]";
  std::string ids = Json(orderIds).dump();
  std::unordered_map<std::string, const Row*> orders;
  std::vector<Row> rows = db.q(kListOrders, {ids});
  for (auto& o : rows) orders.emplace(textOf(o, "id"), &o);
  auto items = arraysByOrder(db, kListItems, ids);
  auto sessions = arraysByOrder(db, kListSessions, ids);
  // Room for the envelope too, which the server then writes around the list in place.
  size_t size = 2 + kEnvelopeRoom;
  for (const auto& o : rows) size += textOf(o, "head").size() + textOf(o, "mid").size() + textOf(o, "tail").size() + 48;
  for (const auto& [_, text] : items) size += text.size();
  for (const auto& [_, text] : sessions) size += text.size();
  std::string out;
  out.reserve(size);
  out += '[';
  for (const auto& id : orderIds) {
    auto o = orders.find(id);
    if (o == orders.end()) continue;
    if (out.size() > 1) out += ',';
    out += textOf(*o->second, "head");
    out += ",\"items\":";
    auto i = items.find(id);
    out += i == items.end() ? "[]" : i->second;
    out += textOf(*o->second, "mid");
    out += ",\"tableSessions\":";
    auto t = sessions.find(id);
    out += t == sessions.end() ? "[]" : t->second;
    out += textOf(*o->second, "tail");
    out += '}';
  }
  out += ']';
  return out;
}

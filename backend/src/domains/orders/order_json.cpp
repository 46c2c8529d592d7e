/*
 * Builds the JSON answers for orders: a single order as a tree (orderJson, through itemShape,
 * sessionShape and orderShape), a store's open orders, and the order list written straight into
 * text. The list path reads every line and running session of the listed orders with one statement
 * each, into one array text per order (arraysByPlace). It then reads the orders themselves through
 * json_each and writes each record in the list's order, holding back any that arrive before their
 * turn. orderListPieces runs that path over successive slices of 500 orders. Both paths must give
 * the same keys in the same order, with amounts formatted the same way.
 */
#include "domains/orders/order_store.hpp"

#include <map>
#include <unordered_map>

#include "domains/common.hpp"

namespace {

// An answer object whose keys are distinct by construction: each goes at the end, without ordered_json's search
// through the keys already there, into room taken once.
class Shape {
 public:
  // o_ refers into j_'s own object, so a Shape is built, filled and finished in one expression,
  // and put must not be called after done(). put never looks for an existing key, so a repeated
  // key would appear twice.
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

// Gives the same text money() gives inside a Json tree, so amounts the list writes by hand read
// exactly as orderJson's.
std::string formatAmount(double v) { return money(v).dump(); }

namespace {

// The LEFT JOINs keep an order whose creator, store or device is absent, with null joined names.
// The string ends before any WHERE, so each caller appends its own.
const char* const kOrderSelect =
    "SELECT o.*, u.full_name AS creator_name, s.name AS store_name, s.address AS store_address, d.name AS device_name "
    "FROM orders o LEFT JOIN users u ON u.id = o.created_by LEFT JOIN stores s ON s.id = o.store_id "
    "LEFT JOIN devices d ON d.id = o.device_id";
const char* const kSessionSelect =
    "SELECT ts.id, ts.started_at, t.id AS table_id, t.name AS table_name FROM table_sessions ts "
    "JOIN pool_tables t ON t.id = ts.table_id WHERE ts.status = 'RUNNING'";

// menuItemId is left out, not set to null, when the line has none. Options that cannot be read
// become an empty array through parseStored.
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
  // Keys go in this exact sequence, with optional ones left out when null. orderListText writes
  // the same keys in the same sequence, so a change here needs the same change there.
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
  // storeId and the store object both come from store_id, so they appear or are left out together.
  // address is left out when the store has none.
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
  // An unknown order answers JSON null.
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

// The list's records are written straight from the rows as they are read, key by key as orderShape writes them
// and in ASCII (see asciiJson): a month of orders is tens of thousands of lines, and building then dumping a JSON
// tree of them costs several times the reading.
namespace {

// Read by row number, in no particular order: each record goes to its place in the list by its index `e.key`.
const char* const kListOrders =
    "SELECT e.key, o.id, o.reference, o.type, o.payments, o.payment_method, o.payment_status, o.customer_name, "
    "o.customer_phone, o.total, o.notes, o.store_id, o.shift_id, o.device_id, o.status, o.created_at, o.created_by, "
    "COALESCE(u.full_name, ''), COALESCE(s.name, ''), s.address, COALESCE(d.name, ''), o.delivery_address, "
    "o.delivery_fee, o.packaging_total, o.paid_at "
    "FROM json_each(?) e JOIN orders o ON o.rowid = e.value LEFT JOIN users u ON u.id = o.created_by "
    "LEFT JOIN stores s ON s.id = o.store_id LEFT JOIN devices d ON d.id = o.device_id";
// Indexes of kListOrders' selected columns, in the same sequence, so a moved or added column must
// move here too. The joined names are COALESCEd to '' so a missing row still writes a string.
enum ListOrderColumn {
  kIndex, kId, kReference, kType, kPayments, kPaymentMethod, kPaymentStatus, kCustomerName, kCustomerPhone, kTotal, kNotes,
  kStoreId, kShiftId, kDeviceId, kStatus, kCreatedAt, kCreatedBy, kCreatorName, kStoreName, kStoreAddress,
  kDeviceName, kDeliveryAddress, kDeliveryFee, kPackagingTotal, kPaidAt
};

// The IN list is the JSON array of order ids. Sorting by order_id groups each order's lines, and
// within an order, position then rowid gives orderJson's sequence.
const char* const kListItems =
    "SELECT i.order_id, i.id, i.menu_item_id, i.name, i.price, i.quantity, i.options, i.subtotal, i.is_ready "
    "FROM order_items i WHERE i.order_id IN (SELECT value FROM json_each(?)) ORDER BY i.order_id, i.position, i.rowid";

const char* const kListSessions =
    "SELECT ts.order_id, ts.id, ts.started_at, t.id, t.name FROM table_sessions ts "
    "JOIN pool_tables t ON t.id = ts.table_id WHERE ts.status = 'RUNNING' "
    "AND ts.order_id IN (SELECT value FROM json_each(?)) ORDER BY ts.started_at DESC, ts.rowid DESC";

// Always writes the leading comma, so it serves only for keys after the first. Every object here
// writes its first key together with its opening brace.
void putKey(std::string& out, const char* key) {
  out += ",\"";
  out += key;
  out += "\":";
}

void putText(std::string& out, const RowView& r, int col) { putAsciiString(out, r.text(col)); }

void putInstant(std::string& out, int64_t ms) {
  out += '"';
  out += isoFormat(ms);
  out += '"';
}

// A stored JSON column as parseStored reads it (an array when unreadable), in ASCII.
void putStored(std::string& out, std::string_view text) {
  // The common empty case skips parsing. Anything else is parsed and dumped compact, with
  // non-ASCII escaped and invalid UTF-8 replaced rather than failing the whole list.
  if (text == "[]") {
    out += "[]";
    return;
  }
  out += parseStored(std::string(text), Json::array()).dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Each order's JSON texts joined into one array text, by the order's place in the list (`places`, by order id),
// in the order the statement gave them.
using Places = std::unordered_map<std::string_view, size_t>;
// places' keys are string_views into the caller's ListedOrder ids, so that vector must outlive the
// map. A row whose order id has no place is dropped. An order with no row keeps an empty slot,
// which putArray turns into "[]". Example: two lines for place 1 and none for place 0 give {"",
// "[{...},{...}]"}.
std::vector<std::string> arraysByPlace(Db& db, const char* sql, const std::string& ids, const Places& places,
                                       void (*put)(std::string&, const RowView&)) {
  std::vector<std::string> out(places.size());
  db.each(sql, {ids}, [&](const RowView& r) {
    auto place = places.find(r.text(0));
    if (place == places.end()) return;
    std::string& text = out[place->second];
    if (text.empty()) {
      text.reserve(512);
      text += '[';
    } else {
      text += ',';
    }
    put(text, r);
  });
  for (auto& text : out)
    if (!text.empty()) text += ']';
  return out;
}

// Columns follow kListItems: 0 is the order id arraysByPlace uses, 1 to 8 are the line's fields.
// is_ready is written true for any nonzero value.
void putItem(std::string& out, const RowView& r) {
  out += "{\"id\":";
  putText(out, r, 1);
  if (!r.null(2)) {
    putKey(out, "menuItemId");
    putText(out, r, 2);
  }
  putKey(out, "name");
  putText(out, r, 3);
  putKey(out, "price");
  out += formatAmount(r.d(4));
  putKey(out, "quantity");
  out += std::to_string(r.i(5));
  putKey(out, "options");
  putStored(out, r.text(6));
  putKey(out, "subtotal");
  out += formatAmount(r.d(7));
  out += r.i(8) ? ",\"isReady\":true}" : ",\"isReady\":false}";
}

void putSession(std::string& out, const RowView& r) {
  out += "{\"id\":";
  putText(out, r, 1);
  putKey(out, "startedAt");
  putInstant(out, r.i(2));
  out += ",\"table\":{\"id\":";
  putText(out, r, 3);
  putKey(out, "name");
  putText(out, r, 4);
  out += "}}";
}

void putArray(std::string& out, const std::string& array) { out += array.empty() ? std::string_view("[]") : array; }

}  // namespace

std::string orderListText(Db& db, const std::vector<ListedOrder>& orders) {
  // No orders gives the bare empty array, and no statement runs.
  if (orders.empty()) return "[]";
  Json idList = Json::array();
  Json rowList = Json::array();
  Places places;
  places.reserve(orders.size());
  // idList feeds the items and sessions statements, rowList the orders statement. An order's place
  // is its position in `orders`, which is also the e.key json_each gives its rowid.
  for (const auto& o : orders) {
    idList.push_back(o.id);
    rowList.push_back(o.row);
    places.emplace(o.id, places.size());
  }
  std::string ids = idList.dump();
  auto items = arraysByPlace(db, kListItems, ids, places, putItem);
  auto sessions = arraysByPlace(db, kListSessions, ids, places, putSession);
  // Room for the envelope too, which the server then writes around the list in place.
  size_t size = 2 + kEnvelopeRoom + orders.size() * 560;
  // The size only reserves room, so a wrong estimate changes allocations, not the text.
  for (const auto& text : items) size += text.size();
  std::string out;
  out.reserve(size);
  out += '[';
  // Records are written at the end of the list as they come in their place; one that comes early waits.
  size_t next = 0;
  std::map<size_t, std::string> early;
  const auto append = [&](const std::string& record) {
    if (out.size() > 1) out += ',';
    out += record;
  };
  std::string parked;
  db.each(kListOrders, {rowList.dump()}, [&](const RowView& r) {
    int64_t index = r.i(kIndex);
    if (index < 0 || static_cast<size_t>(index) >= orders.size()) return;
    // A record whose turn has come is written straight into out; any other is built in parked and
    // kept in early. In out.size() > 1, anything past the opening bracket means a comma is needed.
    bool inPlace = static_cast<size_t>(index) == next;
    if (inPlace && out.size() > 1) out += ',';
    // parked was moved from by the previous early record, and clear() makes it a known empty
    // string again.
    parked.clear();
    std::string& record = inPlace ? out : parked;
    // opt writes the key and value only for a non-null column, as orderShape's null checks do.
    const auto opt = [&](int col, const char* key, auto put) {
      if (r.null(col)) return;
      putKey(record, key);
      put(col);
    };
    const auto text = [&](int col) { putText(record, r, col); };
    const auto amount = [&](int col) { record += formatAmount(r.d(col)); };
    record += "{\"id\":";
    text(kId);
    putKey(record, "reference");
    text(kReference);
    putKey(record, "type");
    text(kType);
    opt(kPayments, "payments", [&](int col) { putStored(record, r.text(col)); });
    opt(kPaymentMethod, "paymentMethod", text);
    putKey(record, "paymentStatus");
    text(kPaymentStatus);
    putKey(record, "customerName");
    text(kCustomerName);
    putKey(record, "customerPhone");
    text(kCustomerPhone);
    putKey(record, "total");
    amount(kTotal);
    opt(kNotes, "notes", text);
    opt(kStoreId, "storeId", text);
    opt(kShiftId, "shiftId", text);
    opt(kDeviceId, "deviceId", text);
    putKey(record, "items");
    putArray(record, items[static_cast<size_t>(index)]);
    putKey(record, "status");
    text(kStatus);
    putKey(record, "createdAt");
    putInstant(record, r.i(kCreatedAt));
    opt(kCreatedBy, "createdBy", [&](int col) {
      record += "{\"id\":";
      text(col);
      putKey(record, "fullName");
      text(kCreatorName);
      record += '}';
    });
    opt(kStoreId, "store", [&](int col) {
      record += "{\"id\":";
      text(col);
      putKey(record, "name");
      text(kStoreName);
      opt(kStoreAddress, "address", text);
      record += '}';
    });
    opt(kDeviceId, "device", [&](int col) {
      record += "{\"id\":";
      text(col);
      putKey(record, "name");
      text(kDeviceName);
      record += '}';
    });
    opt(kDeliveryAddress, "deliveryAddress", text);
    opt(kDeliveryFee, "deliveryFee", amount);
    putKey(record, "packagingTotal");
    amount(kPackagingTotal);
    putKey(record, "tableSessions");
    putArray(record, sessions[static_cast<size_t>(index)]);
    opt(kPaidAt, "paidAt", [&](int col) { putInstant(record, r.i(col)); });
    record += '}';
    if (!inPlace) {
      early.emplace(static_cast<size_t>(index), std::move(parked));
      return;
    }
    // After a record written in its turn, any early records that now follow without a gap are
    // flushed. Example: indexes arriving 2, 0, 1. Index 2 waits; 0 is written and next becomes 1.
    // Then 1 is written, next becomes 2, and 2 is flushed from early, leaving next at 3.
    for (++next; !early.empty() && early.begin()->first == next; ++next) {
      append(early.begin()->second);
      early.erase(early.begin());
    }
  });
  // Records whose predecessors never arrived, such as those after an order whose rowid matched no
  // row, go last in index order.
  for (const auto& [_, record] : early) append(record);
  out += ']';
  return out;
}

// Orders written in one piece: a few hundred kilobytes of text, read with three statements.
static constexpr size_t kOrdersPerPiece = 500;

// Copies of the returned function share the orders through a shared_ptr and keep db by reference,
// so db must outlive every call. Each call appends up to 500 records; the first call also opens
// the array, and the last closes it and answers false. Example: 1200 orders give calls covering
// 0-500, 500-1000 and 1000-1200, answering true, true, false. No orders give "[]" on the first
// call.
std::function<bool(std::string& out)> orderListPieces(Db& db, std::vector<ListedOrder> orders) {
  auto all = std::make_shared<std::vector<ListedOrder>>(std::move(orders));
  return [&db, all, from = size_t{0}, wrote = false](std::string& out) mutable {
    if (from == 0) out += '[';
    size_t to = std::min(all->size(), from + kOrdersPerPiece);
    if (to > from) {
      std::string text = orderListText(db, std::vector<ListedOrder>(all->begin() + static_cast<std::ptrdiff_t>(from),
                                                                    all->begin() + static_cast<std::ptrdiff_t>(to)));
      // The page's records, without its own brackets.
      std::string_view records = std::string_view(text).substr(1, text.size() - 2);
      // orderListText always answers at least "[]", so stripping its brackets is well defined.
      // wrote puts commas only between records, across pieces.
      if (!records.empty()) {
        if (wrote) out += ',';
        out += records;
        wrote = true;
      }
    }
    from = to;
    if (from < all->size()) return true;
    out += ']';
    return false;
  };
}

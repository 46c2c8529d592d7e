/*
 * Writes and guards the orders tables. New orders take the organisation's next reference, lines go
 * after the order's last position, and status is rederived from line readiness. Each money change
 * (cancel, collect, undo) is checked twice. First, moneyRefusal on the order as read picks the 409
 * message. Then a conditional UPDATE repeats the conditions, and zero rows changed also answers
 * 409, so a change landing between read and write is still refused. requireOrder adds organisation
 * and store scoping to a lookup.
 */
#include "domains/orders/order_store.hpp"

#include "domains/common.hpp"
#include "domains/scope.hpp"
#include "domains/stock/stock_hooks.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

// nextReference must run before the INSERT: it bumps organizations.order_seq, and the INSERT's
// subquery reads that bumped value into seq, so seq and reference agree. Example: a counter at 6
// gives seq 7 and "CMD-0007".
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

std::vector<std::string> insertLines(Db& db, const std::string& orderId, const std::vector<NewLine>& lines) {
  // Positions continue after the highest existing one, or start at 0 for an order with no line.
  // With lines at 0 to 2, new lines get 3, 4 and so on. An empty `lines` inserts nothing and
  // answers an empty list.
  int64_t pos = db.scalar("SELECT COALESCE(MAX(position), -1) + 1 FROM order_items WHERE order_id = ?", {orderId});
  std::vector<std::string> ids;
  for (const auto& l : lines) {
    ids.push_back(newId("itm"));
    db.exec(
        "INSERT INTO order_items (id, order_id, position, kind, menu_item_id, name, price, quantity, options, subtotal, "
        "is_ready) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {ids.back(), orderId, pos++, l.kind, l.menuItemId, l.name, l.price, l.quantity, l.options, l.subtotal, l.ready});
  }
  return ids;
}

std::optional<Row> findOrder(Db& db, const std::string& orderId) {
  return db.q1("SELECT * FROM orders WHERE id = ?", {orderId});
}

bool hasLines(Db& db, const std::string& orderId) {
  return db.q1("SELECT id FROM order_items WHERE order_id = ? LIMIT 1", {orderId}).has_value();
}

namespace {

// The order's money as it stands now, with the state of the shift its payment was credited to.
OrderMoney moneyOf(Db& db, const std::string& orderId) {
  auto o = db.q1(
      "SELECT o.status, o.payment_status, o.paid_shift_id, s.status AS shift_status FROM orders o "
      "LEFT JOIN shifts s ON s.id = o.paid_shift_id WHERE o.id = ?",
      {orderId});
  OrderMoney m;
  if (!o) return m;
  m.cancelled = o->s("status") == "CANCELLED";
  m.paid = o->s("payment_status") == "PAID";
  // A paid_shift_id whose shift row is gone counts as closed, through value_or("CLOSED") on the
  // null joined status. A payment credited to no shift is never closed.
  m.creditedShiftClosed = !o->null("paid_shift_id") && o->os("shift_status").value_or("CLOSED") != "OPEN";
  return m;
}

void requireMoneyChange(Db& db, const std::string& orderId, MoneyChange change) {
  // The ClosedShift refusal has its own message for cancelling and for undoing.
  switch (moneyRefusal(change, moneyOf(db, orderId))) {
    case MoneyRefusal::None:
      return;
    case MoneyRefusal::Cancelled:
      conflict(msg::kCancelledNoPay);
    case MoneyRefusal::AlreadyPaid:
      conflict(msg::kOrderAlreadyPaid);
    case MoneyRefusal::ClosedShift:
      conflict(change == MoneyChange::Cancel ? msg::kCancelInClosedShift : msg::kUndoInClosedShift);
  }
}

// The condition on an order row that its credited shift, if any, is still open.
const char* const kCreditOpen =
    "(paid_shift_id IS NULL OR EXISTS (SELECT 1 FROM shifts s WHERE s.id = orders.paid_shift_id AND s.status = 'OPEN'))";

}  // namespace

void cancelOrder(Ctx& c, const Row& o) {
  if (o.s("status") != "PENDING") conflict(msg::kOnlyPendingCancel);
  if (hasRunningSession(c.db(), o.s("id"))) conflict(msg::kSessionRunningCancel);
  requireMoneyChange(c.db(), o.s("id"), MoneyChange::Cancel);
  // The same conditions in the one write: nothing read above can have moved under it.
  if (c.db().exec(std::string("UPDATE orders SET status = 'CANCELLED' WHERE id = ? AND status = 'PENDING' AND "
                              "(payment_status <> 'PAID' OR ") + kCreditOpen + ")",
                  {o.s("id")}) == 0)
    conflict(msg::kOnlyPendingCancel);
  // Stock is given back only once the UPDATE has changed the row.
  stockOnCancel(c, o.s("id"));
}

void markPaid(Db& db, const Row& o, const std::string& method, Instant at, const std::optional<std::string>& shiftId) {
  requireMoneyChange(db, o.s("id"), MoneyChange::Collect);
  // Collecting clears any stored split and records one method. Zero rows updated answers the
  // already-paid message, whether the order was paid or cancelled in the meantime.
  if (db.exec("UPDATE orders SET payment_status = 'PAID', payment_method = ?, payments = NULL, paid_at = ?, "
              "paid_shift_id = ? WHERE id = ? AND payment_status = 'UNPAID' AND status <> 'CANCELLED'",
              {method, at, shiftId, o.s("id")}) == 0)
    conflict(msg::kOrderAlreadyPaid);
}

void markUnpaid(Db& db, const Row& o) {
  requireMoneyChange(db, o.s("id"), MoneyChange::Undo);
  // Clears every payment field. The WHERE keeps the closed-shift rule, so a shift closed since the
  // read still refuses.
  if (db.exec(std::string("UPDATE orders SET payment_status = 'UNPAID', payment_method = NULL, payments = NULL, "
                          "paid_at = NULL, paid_shift_id = NULL WHERE id = ? AND status <> 'CANCELLED' AND ") +
                  kCreditOpen,
              {o.s("id")}) == 0)
    conflict(msg::kUndoInClosedShift);
}

// The same condition markPaid's UPDATE requires.
bool isOpenOrder(const Row& o) { return o.s("payment_status") == "UNPAID" && o.s("status") != "CANCELLED"; }

bool hasRunningSession(Db& db, const std::string& orderId) {
  return db.q1("SELECT id FROM table_sessions WHERE order_id = ? AND status = 'RUNNING'", {orderId}).has_value();
}

std::string nextReference(Db& db, const std::string& orgId) {
  db.exec("UPDATE organizations SET order_seq = order_seq + 1 WHERE id = ?", {orgId});
  int64_t seq = db.scalar("SELECT order_seq FROM organizations WHERE id = ?", {orgId});
  char ref[32];
  // %04lld pads to at least four digits: 7 gives "CMD-0007", 12345 gives "CMD-12345".
  std::snprintf(ref, sizeof ref, "CMD-%04lld", static_cast<long long>(seq));
  return ref;
}

Row requireOrder(Ctx& c, const std::string& orderId) {
  // org_id in the WHERE makes another organisation's order look absent (404) rather than
  // forbidden.
  auto o = c.db().q1("SELECT * FROM orders WHERE id = ? AND org_id = ?", {orderId, c.org()});
  if (!o) notFound("Commande");
  // An order without a store is reachable only by administrators; otherwise store access decides.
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
  // Every field not set keeps NewOrder's defaults: PENDING, UNPAID, totals 0 and no payment.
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
  // The price goes straight into the total (quantity 1, subtotal equal to price), then the status
  // is rederived. So an unready billiard line added to a DELIVERED order brings it back to
  // PENDING.
  c.db().exec("UPDATE orders SET total = total + ? WHERE id = ?", {price, orderId});
  deriveStatus(c.db(), orderId);
}

void deriveStatus(Db& db, const std::string& orderId) {
  auto o = db.q1("SELECT status FROM orders WHERE id = ?", {orderId});
  if (!o || o->s("status") == "CANCELLED") return;
  int64_t lines = db.scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ?", {orderId});
  int64_t ready = db.scalar("SELECT COUNT(*) FROM order_items WHERE order_id = ? AND is_ready = 1", {orderId});
  // Example: 3 lines with 3 ready gives DELIVERED. 3 lines with 2 ready, or no line at all, gives
  // PENDING.
  db.exec("UPDATE orders SET status = ? WHERE id = ?", {lines > 0 && ready == lines ? "DELIVERED" : "PENDING", orderId});
}

// Orders: creation with a reference, lists, lines, status, payment and notes.
#include "domains/orders/order_store.hpp"

#include <cmath>

#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/scope.hpp"
#include "domains/shifts/shift_store.hpp"
#include "domains/stock/stock_hooks.hpp"
#include "rules/shift_stats.hpp"
#include "server/messages.hpp"

namespace {

// A linear, exact and case-sensitive match against kPaymentMethods.
bool isPaymentMethod(const std::string& m) {
  for (const char* k : kPaymentMethods)
    if (m == k) return true;
  return false;
}

// A line after validation: options are held as a JSON array of {id, name, priceAdjustment}, and
// subtotal is the client's figure, checked against price × quantity.
struct LineIn {
  std::string menuItemId, name;
  double price;
  int64_t quantity;
  Json options;
  double subtotal;
};

// With appending set, an empty list reports kNoItemsToAdd rather than the generic invalid-items
// error; at most 200 lines are accepted, each with a quantity of 1..999.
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
        // Option adjustments are rounded with money() and stored, but they take no part in the
        // subtotal check below.
        line.options.push_back(Json{{"id", ob.str("id", kNameMax)}, {"name", ob.str("name", kNameMax)}, {"priceAdjustment", money(adj)}});
      }
    }
    line.subtotal = l.num("subtotal");
    // For a price of 2.50 and a quantity of 3, the expected subtotal is 7.50; 7.505 passes, while
    // 7.55 is rejected as inconsistent.
    if (std::fabs(line.subtotal - line.price * static_cast<double>(line.quantity)) > 0.01)
      bad("Sous-total incohérent pour " + line.name);
    out.push_back(std::move(line));
  }
  return out;
}

// Converts lines for storage, with options serialised to JSON text.
std::vector<NewLine> newLines(const std::vector<LineIn>& lines) {
  std::vector<NewLine> out;
  for (const auto& l : lines) {
    NewLine n;
    n.menuItemId = l.menuItemId;
    n.name = l.name;
    n.price = l.price;
    n.quantity = l.quantity;
    n.options = l.options.dump();
    n.subtotal = l.subtotal;
    out.push_back(std::move(n));
  }
  return out;
}

// Stock only needs the menu item, the quantity and the chosen option ids.
std::vector<SaleLine> saleLines(const std::vector<LineIn>& lines) {
  std::vector<SaleLine> out;
  for (const auto& l : lines) {
    SaleLine s{l.menuItemId, l.quantity, {}};
    for (const auto& o : l.options) s.optionIds.push_back(o["id"].get<std::string>());
    out.push_back(std::move(s));
  }
  return out;
}

Made createOrder(Ctx& c) {
  Body b = c.body();
  std::string type = b.oneOf("type", {"ON_SITE", "TAKEAWAY", "DELIVERY"});
  auto lines = readLines(b, false);
  std::string payStatus = b.oneOf("paymentStatus", {"PAID", "UNPAID"});
  double total = b.num("total");
  bool hasMethod = b.present("paymentMethod"), hasParts = b.present("payments");
  std::optional<std::string> method;
  Json parts = Json::array();
  // An UNPAID order may carry no payment at all; a PAID one needs exactly one of paymentMethod or
  // payments. Sending both reports an invalid method, and sending neither reports a missing one.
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
      // With no parts, the total must be about zero; otherwise the parts may differ from the total
      // by at most 1.0. For a total of 20, parts summing to 19 pass, while parts summing to 18.9
      // fail.
      if (parts.empty() ? std::fabs(total) > 0.01 : std::fabs(sum - total) > 1.0) bad(msg::kPaymentsSum);
    }
  }
  // A web order's delivery: its address and its fee, which its total includes.
  auto deliveryAddress = b.optStr("deliveryAddress", kNoteMax);
  auto deliveryFee = b.numMsg("deliveryFee", msg::kDeliveryFeeInvalid, 0, false);
  // sigma is the delivery fee plus the line subtotals. On-site totals must match it within 0.01;
  // for other types, the excess is packaging. For example, lines of 15 with a fee of 2 and a total
  // of 18.5 give 1.5 of packaging, and a total of 16.995 clamps to 0.
  double sigma = deliveryFee.value_or(0);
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
  // A missing phone is stored as "-".
  std::string phone = b.optStr("customerPhone", kNameMax).value_or("-");
  auto notes = b.optStr("notes", kNoteMax);
  auto storeId = b.optStr("storeId", kNameMax), shiftId = b.optStr("shiftId", kNameMax),
       deviceId = b.optStr("deviceId", kNameMax);
  // Only admins may create an order without a store, and such orders skip the stock step below.
  if (storeId) {
    requireActiveStore(c, *storeId);
  } else if (!c.isAdmin()) {
    forbidden(msg::kStoreDenied);
  }
  checkShiftAndDevice(c, storeId, shiftId, deviceId);

  bool paid = payStatus == "PAID";
  NewOrder order;
  order.type = type;
  order.paymentStatus = payStatus;
  order.paymentMethod = method;
  if (paid && !parts.empty()) order.payments = parts.dump();
  order.customerName = customerName;
  order.customerPhone = phone;
  order.total = total;
  order.packagingTotal = packaging;
  order.deliveryFee = deliveryFee;
  order.deliveryAddress = deliveryAddress;
  order.notes = notes;
  order.storeId = storeId;
  order.shiftId = shiftId;
  order.deviceId = deviceId;
  order.createdBy = c.who().userId;
  order.createdAt = c.now;
  // Paying at creation stamps the paid time and credits the order's own shift.
  if (paid) {
    order.paidAt = c.now;
    order.paidShiftId = shiftId;
  }
  // insertOrder returns both the new id and its reference; the reference labels the stock
  // movements.
  auto [id, ref] = insertOrder(c.db(), c.org(), order);
  insertLines(c.db(), id, newLines(lines));
  if (storeId) stockOnSale(c, id, *storeId, ref, saleLines(lines));
  // Made carries the answer together with the order and store ids.
  return Made{orderJson(c.db(), id), id, storeId};
}

Json listOrders(Ctx& c) {
  Query q = c.query();
  std::string sql = "SELECT id, rowid FROM orders WHERE org_id = ?";
  std::vector<Arg> args{c.org()};
  if (auto s = q.opt("status")) {
    // Only the three listed statuses may be filtered on.
    if (*s != "PENDING" && *s != "DELIVERED" && *s != "CANCELLED") bad("Paramètre invalide : status");
    sql += " AND status = ?";
    args.emplace_back(*s);
  }
  scopeToStores(c, sql, args);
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
  // A limit must lie in 1..500; a skip without a limit uses LIMIT -1, which SQLite reads as
  // unbounded.
  auto limit = q.optInt("limit", 1, 500);
  auto skip = q.optInt("skip", 0, 1000000000);
  // The rowid tie-break keeps paging stable when several orders share a created_at.
  sql += " ORDER BY created_at DESC, rowid DESC";
  if (limit) {
    sql += " LIMIT ? OFFSET ?";
    args.emplace_back(*limit);
    args.emplace_back(skip.value_or(0));
  } else if (skip) {
    sql += " LIMIT -1 OFFSET ?";
    args.emplace_back(*skip);
  }
  std::vector<ListedOrder> listed;
  // Only id and rowid are read here; the full orders are built afterwards from this list.
  c.db().each(sql, args, [&](const RowView& r) { listed.push_back({std::string(r.text(0)), r.i(1)}); });
  // Without a limit the list can be tens of thousands of orders: it is written a page at a time as it leaves.
  if (limit) c.dumpedPayload = orderListText(c.db(), listed);
  else c.streamedPayload = orderListPieces(c.db(), std::move(listed));
  // The payload was already placed on the context, so nothing is returned here.
  return nullptr;
}

Json getOrder(Ctx& c) { return orderJson(c.db(), requireOrder(c, c.param("id")).s("id")); }

// The order a sale sent with this Idempotency-Key made: a till whose answer was lost reads it before selling again.
Json orderByKey(Ctx& c) {
  auto id = orderOfKey(c, trim(c.param("key")));
  if (!id) throw ApiError(404, msg::kNoOrderForKey);
  return orderJson(c.db(), requireOrder(c, *id).s("id"));
}

// The answer is the order after the append, with the ids of the lines this append made (`appendedItemIds`, in
// the order sent): the lines for the kitchen, whatever another till added in between.
Made appendItems(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  // Lines are parsed before the order's state is checked, so body errors are reported first.
  auto lines = readLines(c.body(), true);
  if (!isOpenOrder(o)) conflict(msg::kOrderNotOpen);
  if (o.s("status") == "DELIVERED") conflict(msg::kOrderDeliveredNoAppend);
  double sigma = 0, packaging = 0;
  for (const auto& l : lines) {
    sigma += l.subtotal;
    // Non-on-site orders also add each item's packaging_price × quantity. For example, 2 × 0.5
    // adds 1.0 to both the total and packaging_total; items that are unknown in this organisation
    // add nothing.
    if (o.s("type") != "ON_SITE") {
      auto item = c.db().q1("SELECT packaging_price FROM menu_items WHERE id = ? AND org_id = ?", {l.menuItemId, c.org()});
      if (item) packaging += item->d("packaging_price") * static_cast<double>(l.quantity);
    }
  }
  // Rejects the append when the new total would exceed the configured amount ceiling.
  if (o.d("total") + sigma + packaging > numberLimits().amount) bad(msg::kOrderTotalTooLarge);
  auto ids = insertLines(c.db(), o.s("id"), newLines(lines));
  c.db().exec("UPDATE orders SET total = total + ?, packaging_total = packaging_total + ? WHERE id = ?",
              {sigma + packaging, packaging, o.s("id")});
  // The status is recomputed after the new, not-yet-ready lines are stored.
  deriveStatus(c.db(), o.s("id"));
  if (!o.null("store_id")) stockOnSale(c, o.s("id"), o.s("store_id"), o.s("reference"), saleLines(lines));
  Json answer = orderJson(c.db(), o.s("id"));
  answer["appendedItemIds"] = ids;
  return Made{std::move(answer), o.s("id"), o.os("store_id")};
}

Json setStatus(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  std::string status = c.body().str("status");
  // DELIVERED gets its own message; CANCELLED is the only status accepted.
  if (status == "DELIVERED") bad(msg::kDeliveredAuto);
  if (status != "CANCELLED") Body::invalid("status");
  cancelOrder(c, o);
  return orderJson(c.db(), o.s("id"));
}

Json setReady(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  bool ready = c.body().boolean("isReady");
  if (o.s("status") == "CANCELLED") conflict(msg::kOrderCancelled);
  // Matching on order_id as well means an item from another order counts as not found.
  if (c.db().exec("UPDATE order_items SET is_ready = ? WHERE id = ? AND order_id = ?", {ready, c.param("itemId"), o.s("id")}) == 0)
    notFound("Ligne de commande");
  deriveStatus(c.db(), o.s("id"));
  return orderJson(c.db(), o.s("id"));
}

Json setPayment(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  Body b = c.body();
  std::string status = b.oneOf("paymentStatus", {"PAID", "UNPAID"});
  // The till that sends the change, when it names one: checked alike for a payment and its undoing.
  auto till = collectingShift(c, b);
  // Undoing a payment skips the running-session and method checks.
  if (status == "UNPAID") {
    markUnpaid(c.db(), o);
    return orderJson(c.db(), o.s("id"));
  }
  if (hasRunningSession(c.db(), o.s("id"))) conflict(msg::kSessionRunningPay);
  if (!b.present("paymentMethod")) bad(msg::kPaymentMethodRequired);
  // A non-string method becomes empty and fails as invalid.
  std::string method = b.raw("paymentMethod").is_string() ? b.raw("paymentMethod").get<std::string>() : "";
  if (!isPaymentMethod(method)) bad(msg::kPaymentMethodInvalid);
  // The cash goes in the drawer that took it: the collecting till's shift, whatever the order's store. Without
  // one, the order's own shift (or its device's open one) receives it.
  markPaid(c.db(), o, method, c.now, till ? till : receivingShift(c.db(), o));
  return orderJson(c.db(), o.s("id"));
}

// A payment is keyed too: a till whose answer was lost learns that its own collection was recorded.
Made collect(Ctx& c) {
  Json answer = setPayment(c);
  // Payments carry no store id in their Made.
  return Made{answer, c.param("id"), std::nullopt};
}

Json setNotes(Ctx& c) {
  Row o = requireOrder(c, c.param("id"));
  Body b = c.body();
  // notes must be sent explicitly, since this route replaces the whole field.
  if (!b.has("notes")) Body::required("notes");
  std::string notes = b.str("notes", kNoteMax);
  c.db().exec("UPDATE orders SET notes = ? WHERE id = ?", {notes, o.s("id")});
  return orderJson(c.db(), o.s("id"));
}

}  // namespace

// Routes that record sales or payments carry kDiskFullSale as their disk-full message; only
// cancelling through setStatus is admin-only.
std::vector<RouteSpec> orderRoutes() {
  return {
      {Method::Post, "/orders", Access::Member, Env::Data, keyed<createOrder>, msg::kDiskFullSale},
      {Method::Get, "/orders", Access::Member, Env::Data, listOrders},
      {Method::Get, "/orders/{id}", Access::Member, Env::Data, getOrder},
      {Method::Get, "/orders/by-key/{key}", Access::Member, Env::Data, orderByKey},
      {Method::Post, "/orders/{id}/items", Access::Member, Env::Data, keyed<appendItems>, msg::kDiskFullSale},
      {Method::Patch, "/orders/{id}/status", Access::Admin, Env::Data, setStatus},
      {Method::Patch, "/orders/{id}/items/{itemId}/ready", Access::Member, Env::Data, setReady},
      {Method::Patch, "/orders/{id}/payment", Access::Member, Env::Data, keyed<collect>, msg::kDiskFullSale},
      {Method::Patch, "/orders/{id}/notes", Access::Member, Env::Data, setNotes},
  };
}

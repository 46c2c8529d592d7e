// Test-control routes on domain data: seeded web orders, the WhatsApp link, the outbox.
#include "domains/test_hooks.hpp"

#include "domains/auth/auth_store.hpp"
#include "domains/common.hpp"
#include "domains/orders/order_store.hpp"
#include "domains/stock/stock_hooks.hpp"
#include "domains/whatsapp.hpp"
#include "server/body.hpp"
#include "server/context.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

std::string orgBySlug(Db& db, const std::string& slug) {
  // The slug is trimmed and lowercased before the lookup; an unknown slug answers 404.
  auto o = db.q1("SELECT id FROM organizations WHERE slug = ?", {lower(trim(slug))});
  if (!o) notFound("Organisation");
  return o->s("id");
}

Json seedOrder(Ctx& c) {
  Body b = c.body();
  std::string type = b.oneOf("type", {"ON_SITE", "TAKEAWAY", "DELIVERY"});
  std::string payStatus = b.oneOf("paymentStatus", {"PAID", "UNPAID"});
  std::string status = b.present("status") ? b.oneOf("status", {"PENDING", "DELIVERED", "CANCELLED"}) : "PENDING";
  auto storeId = b.optStr("storeId");
  // Without a storeId in the body, the defaultStoreId config is used, but only when it is a
  // string. A store not in the organization answers 404.
  if (!storeId) {
    Json d = configValue(c.db(), c.org(), "defaultStoreId");
    if (d.is_string()) storeId = d.get<std::string>();
  }
  if (storeId && !c.db().q1("SELECT id FROM stores WHERE id = ? AND org_id = ?", {*storeId, c.org()})) notFound("Magasin");
  Instant at = b.present("createdAt") ? b.time("createdAt") : c.now;
  auto fee = b.optNum("deliveryFee");
  double total = fee.value_or(0);
  Json items = b.array("items");
  std::vector<SaleLine> sale;
  for (const auto& it : items) {
    Body l(it);
    total += l.num("price") * static_cast<double>(l.intg("quantity", 1, 999));
    // Lines without a menuItemId enter the stock sale with an empty id.
    sale.push_back(SaleLine{l.optStr("menuItemId").value_or(""), l.intg("quantity", 1, 999), {}});
  }
  auto shiftId = b.optStr("shiftId"), deviceId = b.optStr("deviceId");
  bool paid = payStatus == "PAID";
  NewOrder o;
  o.origin = "WEB";
  o.type = type;
  o.status = status;
  o.paymentStatus = payStatus;
  o.paymentMethod = b.optStr("paymentMethod");
  if (b.present("payments")) o.payments = b.array("payments").dump();
  o.customerName = b.optStr("customerName").value_or("Client");
  o.customerPhone = b.optStr("customerPhone").value_or("-");
  o.total = total;
  o.deliveryFee = fee;
  o.deliveryAddress = b.optStr("deliveryAddress");
  o.notes = b.optStr("notes");
  o.storeId = storeId;
  o.shiftId = shiftId;
  o.deviceId = deviceId;
  o.createdAt = at;
  // A PAID order is recorded as paid at its creation time, on the same shift it was created in.
  if (paid) {
    o.paidAt = at;
    o.paidShiftId = shiftId;
  }
  auto [id, ref] = insertOrder(c.db(), c.org(), o);
  std::vector<NewLine> lines;
  for (const auto& it : items) {
    Body l(it);
    NewLine line;
    line.menuItemId = l.optStr("menuItemId");
    line.name = l.str("name");
    line.price = l.num("price");
    line.quantity = l.intg("quantity", 1, 999);
    if (l.present("options")) line.options = l.array("options").dump();
    line.subtotal = line.price * static_cast<double>(line.quantity);
    // Lines are marked ready only when the order is seeded as DELIVERED.
    line.ready = status == "DELIVERED";
    lines.push_back(std::move(line));
  }
  insertLines(c.db(), id, lines);
  // Stock is deducted only when the order has a store and deductStock is true.
  if (storeId && b.optBool("deductStock").value_or(false)) stockOnSale(c, id, *storeId, ref, sale);
  return Json{{"ok", true}, {"order", orderJson(c.db(), id)}};
}

Json seededOrder(Ctx& c) {
  // The organization comes from the body's slug and replaces the caller's, since the route is
  // public.
  c.principal.orgId = orgBySlug(c.db(), c.body().str("organization"));
  return seedOrder(c);
}

Json setWhatsapp(Ctx& c) {
  Body b = c.body();
  c.principal.orgId = orgBySlug(c.db(), b.str("organization"));
  std::string status = b.oneOf("status", {"disconnected", "initializing", "qr_ready", "connected"});
  bool fail = b.optBool("failSends").value_or(false);
  setLinkState(c.db(), c.org(), status, fail);
  // The outbox is flushed right after the state change, so pending messages are processed under
  // the new link state and failSends setting.
  flushOutbox(c.db(), c.settings(), c.org(), c.now);
  return Json{{"ok", true}};
}

Json outbox(Ctx& c) {
  auto slug = c.query().req("organization");
  Json messages = Json::array();
  // Messages are listed oldest first, with rowid as the tiebreak.
  for (auto& r : c.db().q("SELECT id, phone, kind, text, status FROM whatsapp_outbox WHERE org_id = ? ORDER BY created_at, rowid",
                          {orgBySlug(c.db(), slug)}))
    messages.push_back(Json{{"id", r.s("id")},
                            {"phone", r.s("phone")},
                            {"kind", r.s("kind")},
                            {"text", r.s("text")},
                            {"status", r.s("status")}});
  return Json{{"ok", true}, {"messages", messages}};
}

// Moves one queued message to SENT or FAILED, as the link would, whatever the link state.
Json settleMessage(Ctx& c) {
  std::string status = c.body().oneOf("status", {"SENT", "FAILED"});
  auto m = c.db().q1("SELECT id, card_id, status FROM whatsapp_outbox WHERE id = ?", {c.param("id")});
  if (!m) notFound("Message");
  // Only PENDING messages can be settled; a null card_id is passed on as an empty string.
  if (m->s("status") != "PENDING") conflict(msg::kMessageNotQueued);
  settleOutboxMessage(c.db(), m->s("id"), m->os("card_id").value_or(""), status, c.now);
  return Json{{"ok", true}, {"status", status}};
}

Json expireTokens(Ctx& c) {
  const Json& body = c.json;
  std::optional<std::string> email;
  // The email is optional and is normalized with emailKey. Tokens are expired as of one
  // millisecond before the clock's current time.
  if (body.contains("email") && body["email"].is_string()) email = emailKey(body["email"].get<std::string>());
  expireAccessTokens(c.db(), email, c.clock().now() - 1);
  return Json{{"ok", true}};
}

}  // namespace

std::vector<RouteSpec> testHookRoutes() {
  // All five routes are Public and use Env::Body.
  return {
      {Method::Post, "/orders", Access::Public, Env::Body, seededOrder},
      {Method::Post, "/whatsapp", Access::Public, Env::Body, setWhatsapp},
      {Method::Get, "/outbox", Access::Public, Env::Body, outbox},
      {Method::Post, "/outbox/{id}", Access::Public, Env::Body, settleMessage},
      {Method::Post, "/tokens/expire", Access::Public, Env::Body, expireTokens},
  };
}

// Test-control routes on domain data: seeded web orders, the WhatsApp link, the outbox.
#include "domains/test_hooks.hpp"

#include "domains/common.hpp"
#include "domains/orders.hpp"
#include "domains/stock_hooks.hpp"
#include "domains/whatsapp.hpp"
#include "server/body.hpp"
#include "server/context.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

std::string orgBySlug(Db& db, const std::string& slug) {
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
    sale.push_back(SaleLine{l.optStr("menuItemId").value_or(""), l.intg("quantity", 1, 999), {}});
  }
  auto shiftId = b.optStr("shiftId"), deviceId = b.optStr("deviceId");
  std::string id = newId("ord");
  std::string ref = nextReference(c.db(), c.org());
  bool paid = payStatus == "PAID";
  c.db().exec(
      "INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, payment_method, payments, "
      "customer_name, customer_phone, total, packaging_total, delivery_fee, delivery_address, notes, store_id, shift_id, "
      "device_id, created_by, created_at, paid_at, paid_shift_id) VALUES (?, ?, (SELECT order_seq FROM organizations "
      "WHERE id = ?), ?, 'WEB', ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)",
      {id, c.org(), c.org(), ref, type, status, payStatus, b.optStr("paymentMethod"),
       b.present("payments") ? Arg(b.array("payments").dump()) : Arg(nullptr),
       b.optStr("customerName").value_or("Client"), b.optStr("customerPhone").value_or("-"), total, fee,
       b.optStr("deliveryAddress"), b.optStr("notes"), storeId, shiftId, deviceId, at, paid ? Arg(at) : Arg(nullptr),
       paid ? Arg(shiftId) : Arg(nullptr)});
  int pos = 0;
  for (const auto& it : items) {
    Body l(it);
    double price = l.num("price");
    int64_t qty = l.intg("quantity", 1, 999);
    c.db().exec(
        "INSERT INTO order_items (id, order_id, position, kind, menu_item_id, name, price, quantity, options, subtotal, "
        "is_ready) VALUES (?, ?, ?, 'ITEM', ?, ?, ?, ?, ?, ?, ?)",
        {newId("itm"), id, pos++, l.optStr("menuItemId"), l.str("name"), price, qty,
         l.present("options") ? Arg(l.array("options").dump()) : Arg("[]"), price * static_cast<double>(qty),
         status == "DELIVERED"});
  }
  if (storeId && b.optBool("deductStock").value_or(false)) stockOnSale(c, id, *storeId, ref, sale);
  return Json{{"ok", true}, {"order", orderJson(c.db(), id)}};
}

Json seededOrder(Ctx& c) {
  c.principal.orgId = orgBySlug(c.db(), c.body().str("organization"));
  return seedOrder(c);
}

Json setWhatsapp(Ctx& c) {
  Body b = c.body();
  c.principal.orgId = orgBySlug(c.db(), b.str("organization"));
  std::string status = b.oneOf("status", {"disconnected", "initializing", "qr_ready", "connected"});
  bool fail = b.optBool("failSends").value_or(false);
  c.db().exec("UPDATE organizations SET whatsapp_state = ?, whatsapp_fail = ? WHERE id = ?", {status, fail, c.org()});
  flushOutbox(c.db(), c.settings(), c.org(), c.now);
  return Json{{"ok", true}};
}

Json outbox(Ctx& c) {
  auto slug = c.query().req("organization");
  Json messages = Json::array();
  for (auto& r : c.db().q("SELECT phone, kind, text, status FROM whatsapp_outbox WHERE org_id = ? ORDER BY created_at, rowid",
                          {orgBySlug(c.db(), slug)}))
    messages.push_back(Json{{"phone", r.s("phone")}, {"kind", r.s("kind")}, {"text", r.s("text")}, {"status", r.s("status")}});
  return Json{{"ok", true}, {"messages", messages}};
}

Json expireTokens(Ctx& c) {
  Instant past = c.clock().now() - 1;
  const Json& body = c.json;
  if (body.contains("email") && body["email"].is_string()) {
    c.db().exec(
        "UPDATE auth_tokens SET expires_at = ? WHERE kind = 'ACCESS' AND session_id IN (SELECT s.id FROM "
        "auth_sessions s JOIN users u ON u.id = s.user_id WHERE u.email_key = ?)",
        {past, lower(trim(body["email"].get<std::string>()))});
  } else {
    c.db().exec("UPDATE auth_tokens SET expires_at = ? WHERE kind = 'ACCESS'", {past});
  }
  return Json{{"ok", true}};
}

}  // namespace

std::vector<RouteSpec> testHookRoutes() {
  return {
      {Method::Post, "/orders", Access::Public, Env::Body, seededOrder},
      {Method::Post, "/whatsapp", Access::Public, Env::Body, setWhatsapp},
      {Method::Get, "/outbox", Access::Public, Env::Body, outbox},
      {Method::Post, "/tokens/expire", Access::Public, Env::Body, expireTokens},
  };
}

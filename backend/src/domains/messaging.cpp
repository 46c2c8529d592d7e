// Message types, broadcasts to customers and the WhatsApp link state.
#include "domains/audit.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/whatsapp.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Maps one notification_templates row to the API shape, renaming the snake_case columns to
// camelCase keys and reading sort_order as an integer and is_active as a boolean.
Json templateJson(const Row& r) {
  return Json{{"id", r.s("id")},         {"name", r.s("name")},           {"emoji", r.s("emoji")},
              {"defaultText", r.s("default_text")}, {"sortOrder", r.i("sort_order")}, {"isActive", r.b("is_active")}};
}

Json listTemplates(Ctx& c) {
  Json out = Json::array();
  // Admins also see inactive templates, while members see only active ones; rowid breaks ties so
  // templates with the same sort_order keep their insertion order.
  std::string sql = std::string("SELECT * FROM notification_templates WHERE org_id = ?") +
                    (c.isAdmin() ? "" : " AND is_active = 1") + " ORDER BY sort_order, rowid";
  for (auto& r : c.db().q(sql, {c.org()})) out.push_back(templateJson(r));
  return out;
}

struct TemplateIn {
  std::string name, emoji, text;
};

// Name and defaultText are both required and fail with the same kTemplateRequired message; the
// emoji is optional, at most 20 characters and trimmed, and a blank one falls back to the
// megaphone.
TemplateIn readTemplate(const Body& b) {
  TemplateIn t;
  t.name = b.text("name", kNameMax, msg::kTemplateRequired);
  t.text = b.text("defaultText", kNoteMax, msg::kTemplateRequired);
  t.emoji = trim(b.optStr("emoji", 20).value_or(""));
  if (t.emoji.empty()) t.emoji = "📢";
  return t;
}

// Filters by the caller's organisation, so another organisation's id reads as not found; update
// and delete rely on this check because their own SQL filters only by id.
Json requireTemplate(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM notification_templates WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Modèle de message");
  return templateJson(*r);
}

Json createTemplate(Ctx& c) {
  Body b = c.body();
  TemplateIn t = readTemplate(b);
  // New templates always start active; sortOrder defaults to 0 and must lie in 0..1000000.
  int64_t order = b.optIntg("sortOrder", 0, 1000000).value_or(0);
  std::string id = newId("tpl");
  c.db().exec(
      "INSERT INTO notification_templates (id, org_id, name, emoji, default_text, sort_order, is_active) "
      "VALUES (?, ?, ?, ?, ?, ?, 1)",
      {id, c.org(), t.name, t.emoji, t.text, order});
  return requireTemplate(c, id);
}

Json updateTemplate(Ctx& c) {
  // The lookup comes before the body is read, so a missing template reports not found before any
  // validation error; sort_order and is_active are left unchanged.
  Json cur = requireTemplate(c, c.param("id"));
  TemplateIn t = readTemplate(c.body());
  c.db().exec("UPDATE notification_templates SET name = ?, emoji = ?, default_text = ? WHERE id = ?",
              {t.name, t.emoji, t.text, cur["id"].get<std::string>()});
  return requireTemplate(c, cur["id"]);
}

Json deleteTemplate(Ctx& c) {
  Json cur = requireTemplate(c, c.param("id"));
  c.db().exec("DELETE FROM notification_templates WHERE id = ?", {cur["id"].get<std::string>()});
  // A null result signals success with nothing to return.
  return nullptr;
}

Json sendBroadcast(Ctx& c) {
  // The message is validated before WhatsApp is checked, so a blank message fails even when
  // WhatsApp is off.
  std::string text = c.body().text("message", kNoteMax, msg::kMessageRequired);
  if (!whatsappOn(c.db(), c.org())) conflict(msg::kWhatsappOff);
  int64_t queued = 0;
  // Queues one message for each customer with a non-empty phone, in rowid order; the audit entry
  // is written and the count returned even when no customer qualifies.
  for (auto& cu : c.db().q("SELECT * FROM customers WHERE org_id = ? AND phone_number <> '' ORDER BY rowid", {c.org()})) {
    queueMessage(c, cu.s("id"), "", cu.s("phone_number"), "broadcast", text);
    ++queued;
  }
  audit(c, "NOTIFICATION_SENT", "Notification", c.org());
  return Json{{"queued", queued}};
}

std::string linkState(Ctx& c) {
  return c.db().q1("SELECT whatsapp_state FROM organizations WHERE id = ?", {c.org()})->s("whatsapp_state");
}

// Each poll moves the link one step: disconnected becomes initializing, and initializing becomes
// qr_ready, while any other state is kept. A fresh link therefore reads initializing on the first
// poll and qr_ready on the second. Each poll also flushes the outbox; when WhatsApp is off, the
// stored state is left untouched.
Json whatsappStatus(Ctx& c) {
  if (!whatsappOn(c.db(), c.org())) return Json{{"status", "disconnected"}, {"qrReady", false}};
  std::string state = linkState(c);
  if (state == "disconnected") state = "initializing";
  else if (state == "initializing") state = "qr_ready";
  setLinkState(c.db(), c.org(), state);
  flushOutbox(c.db(), c.settings(), c.org(), c.now);
  return Json{{"status", state}, {"qrReady", state == "qr_ready"}};
}

Json whatsappQr(Ctx& c) {
  // Only served once polling has moved the link to qr_ready.
  if (linkState(c) != "qr_ready") conflict(msg::kNoQr);
  // A placeholder pattern of 29 × 29 modules derived from the organisation id (not a scannable code).
  std::string seed = keyedDigest("", c.org());
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\" shape-rendering=\"crispEdges\">"
                    "<rect width=\"29\" height=\"29\" fill=\"#fff\"/>";
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 29; ++x) {
      // Each seed character feeds four modules through its low four bits. For example, module x=5,
      // y=1 is bit 34, which reads bit 2 of character 8. The modulo wraps the digest when its
      // length is shorter than the 841 modules need.
      int bit = y * 29 + x;
      unsigned char ch = static_cast<unsigned char>(seed[(bit / 4) % seed.size()]);
      if ((ch >> (bit % 4)) & 1)
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"1\" height=\"1\"/>";
    }
  svg += "</svg>";
  // Base64 inside a data URL lets the client use the value directly as an image source.
  return Json{{"qrDataUrl", "data:image/svg+xml;base64," + base64Encode(svg)}};
}

}  // namespace

// Each route lists the method, path, required access, response envelope and handler; creating
// template and broadcast handlers are wrapped in keyed<>.
std::vector<RouteSpec> messagingRoutes() {
  return {
      {Method::Get, "/notifications/templates", Access::Member, Env::Result, listTemplates},
      {Method::Post, "/notifications/templates", Access::Admin, Env::Result, keyed<createTemplate>},
      {Method::Patch, "/notifications/templates/{id}", Access::Admin, Env::Result, updateTemplate},
      {Method::Delete, "/notifications/templates/{id}", Access::Admin, Env::Result, deleteTemplate},
      {Method::Post, "/notifications/send", Access::Member, Env::Result, keyed<sendBroadcast>},
      {Method::Get, "/whatsapp/status", Access::Admin, Env::Result, whatsappStatus},
      {Method::Get, "/whatsapp/qr", Access::Admin, Env::Result, whatsappQr},
  };
}

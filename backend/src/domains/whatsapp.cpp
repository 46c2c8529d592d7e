/*
 * Simulates a WhatsApp sending link on top of an outbox table. queueMessage inserts a PENDING row
 * and at once calls flushOutbox. When the organisation's whatsapp feature is on and its link state
 * is "connected", flushOutbox settles pending rows in creation order: as SENT up to a daily limit,
 * or all as FAILED when the organisation is set to fail sends. Each settlement recomputes the
 * linked loyalty card's queue status from that card's newest message. cardMessage builds the
 * message text from a configurable template, filled in with the card's data.
 */
#include "domains/whatsapp.hpp"

#include "domains/common.hpp"
#include "server/crypto.hpp"

bool whatsappOn(Db& db, const std::string& orgId) {
  auto o = db.q1("SELECT features FROM organizations WHERE id = ?", {orgId});
  // The organisation must exist and its features must have whatsapp set to true.
  return o && featuresJson(o->s("features"))["whatsapp"].get<bool>();
}

static void refreshCardStatus(Db& db, const std::string& cardId) {
  if (cardId.empty()) return;
  // The newest message decides the card's status: a non-SENT status such as PENDING or FAILED is
  // stored, while SENT or no message at all stores NULL.
  auto m = db.q1("SELECT status FROM whatsapp_outbox WHERE card_id = ? ORDER BY created_at DESC, rowid DESC", {cardId});
  std::optional<std::string> st;
  if (m && m->s("status") != "SENT") st = m->s("status");
  db.exec("UPDATE loyalty_cards SET whatsapp_queue_status = ? WHERE id = ?", {st, cardId});
}

void setLinkState(Db& db, const std::string& orgId, const std::string& state, std::optional<bool> failSends) {
  // Without failSends only the state changes, and the stored fail flag is kept.
  if (failSends)
    db.exec("UPDATE organizations SET whatsapp_state = ?, whatsapp_fail = ? WHERE id = ?", {state, *failSends, orgId});
  else
    db.exec("UPDATE organizations SET whatsapp_state = ? WHERE id = ?", {state, orgId});
}

void flushOutbox(Db& db, const Settings& s, const std::string& orgId, Instant now) {
  auto o = db.q1("SELECT whatsapp_state, whatsapp_fail FROM organizations WHERE id = ?", {orgId});
  if (!o || !whatsappOn(db, orgId) || o->s("whatsapp_state") != "connected") return;
  Json limitV = configValue(db, orgId, "whatsappDailyLimit");
  // The daily limit comes from the organisation's config and falls back to 20 when it is not a
  // number.
  int64_t limit = limitV.is_number() ? limitV.get<int64_t>() : 20;
  // Today starts at local midnight under the configured UTC offset; only messages with a sent_at
  // since then count toward the limit.
  Instant dayStart = localDayStart(localDate(now, s.utcOffsetMinutes), s.utcOffsetMinutes);
  int64_t sent = db.scalar("SELECT COUNT(*) FROM whatsapp_outbox WHERE org_id = ? AND status = 'SENT' AND sent_at >= ?",
                           {orgId, dayStart});
  bool fail = o->b("whatsapp_fail");
  for (auto& m : db.q("SELECT id, card_id FROM whatsapp_outbox WHERE org_id = ? AND status = 'PENDING' ORDER BY created_at, rowid",
                      {orgId})) {
    // In fail mode the limit is ignored and every pending message fails. Otherwise the loop stops
    // at the limit and the rest stay PENDING for a later flush: limit 20, 18 sent today, 5 pending
    // gives 2 SENT and 3 PENDING.
    if (!fail && sent >= limit) break;
    // A message with no card passes "", which refreshCardStatus ignores.
    settleOutboxMessage(db, m.s("id"), m.os("card_id").value_or(""), fail ? "FAILED" : "SENT", now);
    if (!fail) ++sent;
  }
}

void settleOutboxMessage(Db& db, const std::string& messageId, const std::string& cardId, const std::string& status,
                         Instant now) {
  // Only SENT records sent_at, which the daily count in flushOutbox depends on.
  if (status == "SENT")
    db.exec("UPDATE whatsapp_outbox SET status = 'SENT', sent_at = ? WHERE id = ?", {now, messageId});
  else
    db.exec("UPDATE whatsapp_outbox SET status = ? WHERE id = ?", {status, messageId});
  refreshCardStatus(db, cardId);
}

std::string queueMessage(Ctx& c, const std::string& customerId, const std::string& cardId, const std::string& phone,
                         const std::string& kind, const std::string& text) {
  std::string id = newId("msg");
  c.db().exec(
      "INSERT INTO whatsapp_outbox (id, org_id, customer_id, card_id, phone, kind, text, status, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, 'PENDING', ?)",
      {id, c.org(), customerId.empty() ? Arg(nullptr) : Arg(customerId), cardId.empty() ? Arg(nullptr) : Arg(cardId),
       phone, kind, text, c.now});
  refreshCardStatus(c.db(), cardId);
  flushOutbox(c.db(), c.settings(), c.org(), c.now);
  // Read back after the flush: PENDING when the limit was reached or the link is not connected,
  // otherwise SENT or FAILED.
  return c.db().q1("SELECT status FROM whatsapp_outbox WHERE id = ?", {id})->s("status");
}

static void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the placeholder is
  // not expanded again and the loop ends.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

std::string cardMessage(Ctx& c, const std::string& cardId, const std::string& templateKey) {
  auto card = c.db().q1(
      "SELECT k.*, cu.full_name FROM loyalty_cards k LEFT JOIN customers cu ON cu.id = k.customer_id WHERE k.id = ?",
      {cardId});
  Json config = configJson(c.db(), c.org());
  std::string text = config.value(templateKey, "");
  // An empty or blank template falls back to built-in text chosen by key; any key other than the
  // two named gets the reward text.
  if (trim(text).empty()) {
    if (templateKey == "whatsappTemplate") text = "Bonjour {{name}} ! Voici votre carte de fidélité : {{url}} (code {{code}})";
    else if (templateKey == "purchaseTemplate") text = "Merci {{name}} ! {{points}}/{{threshold}} tampons.";
    else text = "Bravo {{name}} ! Votre cadeau vous attend.";
  }
  // The card's own threshold wins; when it is NULL, the organisation's rewardThreshold is used.
  int64_t threshold = card->null("reward_threshold") ? config["rewardThreshold"].get<int64_t>() : card->i("reward_threshold");
  int64_t points = card->i("current_stamp_count");
  std::string url = c.publicUrl() + "/c/" + card->s("card_code");
  replaceAll(text, "{{name}}", card->os("full_name").value_or(""));
  replaceAll(text, "{{url}}", url);
  // {{url}} and {{cardUrl}} both become the public card link.
  replaceAll(text, "{{cardUrl}}", url);
  replaceAll(text, "{{code}}", card->s("card_code"));
  replaceAll(text, "{{points}}", std::to_string(points));
  replaceAll(text, "{{threshold}}", std::to_string(threshold));
  // Remaining never drops below zero: threshold 10 with 12 points gives 0.
  replaceAll(text, "{{remaining}}", std::to_string(std::max<int64_t>(0, threshold - points)));
  return text;
}

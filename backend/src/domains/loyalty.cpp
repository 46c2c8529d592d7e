// Loyalty cards, customers, purchases and rewards; counters and audit history.
#include <regex>

#include "domains/audit.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/whatsapp.hpp"
#include "rules/phone.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

Json customerJson(const Row& r) {
  return Json{{"id", r.s("id")}, {"fullName", r.s("full_name")}, {"phoneNumber", r.s("phone_number")}};
}

// The number is normalised with the configured dial code; this normalised form is what is stored
// in phone_key and compared on lookup.
std::string phoneOf(Ctx& c, const Body& b, const std::string& key) {
  auto p = normalisePhone(b.str(key, kNameMax), c.settings().dialCode);
  if (!p) bad(msg::kPhoneInvalid);
  return *p;
}

// The customer is loaded separately and left out when its row is gone. rewardThreshold appears
// only when the card has its own. With detail, purchases and rewards come newest first, with rowid
// breaking ties within one millisecond.
Json cardJson(Ctx& c, const Row& k, bool detail) {
  Json j = {{"id", k.s("id")}, {"cardCode", k.s("card_code")}, {"status", k.s("status")}};
  if (!k.null("customer_id"))
    if (auto cu = c.db().q1("SELECT * FROM customers WHERE id = ?", {k.s("customer_id")})) j["customer"] = customerJson(*cu);
  j["currentStampCount"] = k.i("current_stamp_count");
  if (!k.null("reward_threshold")) j["rewardThreshold"] = k.i("reward_threshold");
  j["rewardCount"] = k.i("reward_count");
  j["qrCodeValue"] = c.publicUrl() + "/c/" + k.s("card_code");
  if (!k.null("whatsapp_queue_status")) j["whatsappQueueStatus"] = k.s("whatsapp_queue_status");
  if (detail) {
    Json purchases = Json::array(), rewards = Json::array();
    // A LEFT JOIN keeps purchases whose creator row is missing; they just get no createdBy.
    for (auto& p : c.db().q(
             "SELECT p.*, u.full_name FROM purchases p LEFT JOIN users u ON u.id = p.created_by WHERE p.card_id = ? "
             "ORDER BY p.created_at DESC, p.rowid DESC",
             {k.s("id")})) {
      Json e = {{"id", p.s("id")}, {"amount", money(p.d("amount"))}};
      if (!p.null("note")) e["note"] = p.s("note");
      e["createdAt"] = isoFormat(p.i("created_at"));
      if (!p.null("full_name")) e["createdBy"] = Json{{"fullName", p.s("full_name")}};
      purchases.push_back(e);
    }
    for (auto& r : c.db().q(
             "SELECT r.*, u.full_name FROM rewards r LEFT JOIN users u ON u.id = r.validated_by WHERE r.card_id = ? "
             "ORDER BY r.created_at DESC, r.rowid DESC",
             {k.s("id")})) {
      Json e = {{"id", r.s("id")}, {"createdAt", isoFormat(r.i("created_at"))}};
      if (!r.null("full_name")) e["validatedBy"] = Json{{"fullName", r.s("full_name")}};
      rewards.push_back(e);
    }
    j["purchases"] = purchases;
    j["rewards"] = rewards;
  }
  return j;
}

// Dereferences without checking; each call here follows requireCard or newCard for the same id in
// the same request.
Row cardRow(Ctx& c, const std::string& id) { return *c.db().q1("SELECT * FROM loyalty_cards WHERE id = ?", {id}); }

// Scoped to the caller's organisation, so another organisation's card id answers 404 like an
// unknown one.
Row requireCard(Ctx& c, const std::string& id) {
  auto k = c.db().q1("SELECT * FROM loyalty_cards WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!k) notFound("Carte");
  return *k;
}

std::string upper(std::string s) {
  // The cast to unsigned char keeps bytes above 127 out of std::toupper's undefined range.
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// A card of the caller's organisation by its code, whatever the case it was typed in.
Row requireCardByCode(Ctx& c, const std::string& code) {
  // Generated codes are upper-case only, so upper-casing the input lets "kr-abcd" find "KR-ABCD".
  auto k = c.db().q1("SELECT * FROM loyalty_cards WHERE org_id = ? AND card_code = ?", {c.org(), upper(code)});
  if (!k) notFound("Carte");
  return *k;
}

// A card's own threshold wins. Otherwise the Config value is used, raised to at least 1 (0 becomes
// 1), with 10 when the value is not a number.
int64_t thresholdOf(Ctx& c, const Row& card) {
  if (!card.null("reward_threshold")) return card.i("reward_threshold");
  Json v = configValue(c.db(), c.org(), "rewardThreshold");
  return v.is_number() ? std::max<int64_t>(1, v.get<int64_t>()) : 10;
}

std::string newCardCode(Db& db) {
  // Each of the 7 random bytes picks one of the 32 characters by byte mod 32. The loop retries
  // until no card in any organisation has the code, which publicCard needs because it finds cards
  // by code alone.
  static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (;;) {
    std::string bytes = randomBytes(7), code = "KR-";
    for (unsigned char ch : bytes) code += alphabet[ch % 32];
    if (!db.q1("SELECT id FROM loyalty_cards WHERE card_code = ?", {code})) return code;
  }
}

// A new card starts with zero stamps and rewards, and is ASSIGNED only when a customer is given.
std::string newCard(Ctx& c, const std::optional<std::string>& customerId) {
  std::string id = newId("crd");
  c.db().exec(
      "INSERT INTO loyalty_cards (id, org_id, card_code, customer_id, status, current_stamp_count, reward_count, created_at) "
      "VALUES (?, ?, ?, ?, ?, 0, 0, ?)",
      {id, c.org(), newCardCode(c.db()), customerId, customerId ? "ASSIGNED" : "UNASSIGNED", c.now});
  return id;
}

std::optional<Row> customerByPhone(Ctx& c, const std::string& phone) {
  return c.db().q1("SELECT * FROM customers WHERE org_id = ? AND phone_key = ?", {c.org(), phone});
}

// An existing customer with this phone is reused and keeps its name; the given name is used only
// for a new customer.
std::string ensureCustomer(Ctx& c, const std::string& phone, const std::string& name) {
  if (auto cu = customerByPhone(c, phone)) return cu->s("id");
  std::string id = newId("cus");
  c.db().exec("INSERT INTO customers (id, org_id, full_name, phone_number, phone_key) VALUES (?, ?, ?, ?, ?)",
              {id, c.org(), name, phone, phone});
  return id;
}

// No organisation filter is needed, since customer ids come from org-scoped lookups. With
// assignedOnly, UNASSIGNED and DISABLED cards are skipped.
std::optional<Row> newestCard(Ctx& c, const std::string& customerId, bool assignedOnly) {
  return c.db().q1(std::string("SELECT * FROM loyalty_cards WHERE customer_id = ?") +
                       (assignedOnly ? " AND status = 'ASSIGNED'" : "") + " ORDER BY created_at DESC, rowid DESC",
                   {customerId});
}

Json listCards(Ctx& c) {
  Query q = c.query();
  // Page 1 upwards, limit 1–100 (default 20): page 3 with limit 20 reads rows 41–60 through OFFSET
  // 40.
  int64_t page = q.optInt("page", 1, 1000000).value_or(1);
  int64_t limit = q.optInt("limit", 1, 100).value_or(20);
  std::string where = " FROM loyalty_cards k LEFT JOIN customers cu ON cu.id = k.customer_id WHERE k.org_id = ?";
  std::vector<Arg> args{c.org()};
  if (auto text = q.opt("query"); text && !trim(*text).empty()) {
    std::string t = lower(trim(*text));
    std::string digits = digitsOf(t);
    where += " AND (lower(k.card_code) LIKE ? ESCAPE '\\' OR lower(cu.full_name) LIKE ? ESCAPE '\\'";
    std::string like;
    // Escapes LIKE wildcards so a typed "%" or "_" matches literally under ESCAPE '\'.
    for (char ch : t) {
      if (ch == '%' || ch == '_' || ch == '\\') like += '\\';
      like += ch;
    }
    args.emplace_back("%" + like + "%");
    args.emplace_back("%" + like + "%");
    // Phone matching needs at least three digits and compares against the number without "+", so
    // "0341" matches "+261341…" only if those digits appear in order.
    if (digits.size() >= 3) {
      where += " OR replace(cu.phone_number, '+', '') LIKE ?";
      args.emplace_back("%" + digits + "%");
    }
    where += ")";
  }
  // The total uses the same filter and arguments before LIMIT and OFFSET are appended, so it
  // counts every match, not just this page.
  int64_t total = c.db().scalar("SELECT COUNT(*)" + where, args);
  auto pageArgs = args;
  pageArgs.emplace_back(limit);
  pageArgs.emplace_back((page - 1) * limit);
  Json cards = Json::array();
  for (auto& k : c.db().q("SELECT k.*" + where + " ORDER BY k.created_at DESC, k.rowid DESC LIMIT ? OFFSET ?", pageArgs))
    cards.push_back(cardJson(c, k, false));
  return Json{{"cards", cards}, {"total", total}};
}

// Refuses with 409 and the existing code when a customer with this phone has any card, even a
// disabled one. whatsappSent is true only when WhatsApp is enabled and queueMessage answers
// "SENT".
Json createAndSend(Ctx& c) {
  Body b = c.body();
  std::string name = trim(b.optStr("fullName", kNameMax).value_or(""));
  std::string phone = phoneOf(c, b, "phoneNumber");
  if (auto cu = customerByPhone(c, phone))
    if (auto k = newestCard(c, cu->s("id"), false)) conflict(std::string(msg::kPhoneHasCard) + k->s("card_code"));
  std::string customer = ensureCustomer(c, phone, name);
  std::string card = newCard(c, customer);
  audit(c, "CARD_CREATED", "LoyaltyCard", card);
  bool sent = false;
  if (whatsappOn(c.db(), c.org()))
    sent = queueMessage(c, customer, card, phone, "welcome", cardMessage(c, card, "whatsappTemplate")) == "SENT";
  return Json{{"card", cardJson(c, cardRow(c, card), false)}, {"whatsappSent", sent}};
}

// Returns the customer's newest ASSIGNED card untouched; with none, including when only disabled
// cards exist, it creates a card. A new customer without a name is called "Client".
Json findOrCreate(Ctx& c) {
  Body b = c.body();
  std::string phone = phoneOf(c, b, "phoneNumber");
  std::string name = trim(b.optStr("fullName", kNameMax).value_or(""));
  if (auto cu = customerByPhone(c, phone))
    if (auto k = newestCard(c, cu->s("id"), true)) return Json{{"card", cardJson(c, *k, false)}, {"created", false}};
  std::string customer = ensureCustomer(c, phone, name.empty() ? "Client" : name);
  std::string card = newCard(c, customer);
  audit(c, "CARD_CREATED", "LoyaltyCard", card);
  return Json{{"card", cardJson(c, cardRow(c, card), false)}, {"created", true}};
}

Json searchCard(Ctx& c) {
  std::string q = trim(c.query().req("q"));
  // A query starting with "kr-" in any case is treated as a card code; anything else as a phone
  // number, answered with that customer's newest card of any status.
  if (lower(q).rfind("kr-", 0) == 0) return cardJson(c, requireCardByCode(c, q), false);
  auto phone = normalisePhone(q, c.settings().dialCode);
  if (!phone) notFound("Carte");
  auto cu = customerByPhone(c, *phone);
  if (!cu) notFound("Carte");
  auto k = newestCard(c, cu->s("id"), false);
  if (!k) notFound("Carte");
  return cardJson(c, *k, false);
}

Json cardByCode(Ctx& c) { return cardJson(c, requireCardByCode(c, c.param("code")), false); }

Json cardDetail(Ctx& c) { return cardJson(c, requireCard(c, c.param("id")), true); }

// Only the note's last whitespace-separated word can be an order reference, and only when it
// matches CMD- plus at least four digits and such an order exists in the organisation. "Table 4
// CMD-0012" gives "CMD-0012".
std::optional<std::string> orderRefOf(Ctx& c, const std::optional<std::string>& note) {
  if (!note) return std::nullopt;
  std::string t = trim(*note);
  size_t sp = t.find_last_of(" \t");
  std::string last = sp == std::string::npos ? t : t.substr(sp + 1);
  static const std::regex re(R"(^CMD-\d{4,}$)");
  if (!std::regex_match(last, re)) return std::nullopt;
  if (!c.db().q1("SELECT id FROM orders WHERE org_id = ? AND reference = ?", {c.org(), last})) return std::nullopt;
  return last;
}

Made addPurchase(Ctx& c) {
  Row card = requireCard(c, c.param("id"));
  Body b = c.body();
  // The whole body is validated before the card's status, so bad input answers 400 even on a
  // disabled card.
  double amount = *b.numMsg("amount", msg::kAmountInvalid, 0, true);
  if (amount <= 0) bad(msg::kAmountInvalid);
  int64_t points = 1;
  if (b.present("points")) {
    const Json& p = b.raw("points");
    if (!p.is_number()) Body::wrongType("points", "entier");
    // Points must be a whole number from 1 to 1000; without the field a purchase earns 1 point.
    if (!isIntegral(p) || p.get<double>() < 1 || p.get<double>() > 1000) bad(msg::kPointsInvalid);
    points = static_cast<int64_t>(p.get<double>());
  }
  auto note = b.optStr("note", kNoteMax);
  bool skip = b.optBool("skipWhatsapp").value_or(false);
  if (card.s("status") == "DISABLED") conflict(msg::kCardDisabled);
  if (card.s("status") != "ASSIGNED") conflict(msg::kCardUnassigned);
  auto ref = orderRefOf(c, note);
  // Each order reference earns stamps once per organisation; a second purchase naming it answers
  // 409.
  if (ref && c.db().q1("SELECT id FROM purchases WHERE org_id = ? AND order_ref = ?", {c.org(), *ref}))
    conflict(std::string(msg::kPurchaseDone) + *ref);
  // With threshold 10, 8 stamps and 3 points, after is 11: this purchase crosses the threshold and
  // also queues the reward message. A later purchase from 11 does not send it again.
  int64_t threshold = thresholdOf(c, card), before = card.i("current_stamp_count"), after = before + points;
  c.db().exec(
      "INSERT INTO purchases (id, org_id, card_id, amount, points, note, order_ref, created_by, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {newId("pur"), c.org(), card.s("id"), amount, points, note, ref, c.who().userId, c.now});
  c.db().exec("UPDATE loyalty_cards SET current_stamp_count = ? WHERE id = ?", {after, card.s("id")});
  audit(c, "PURCHASE_ADDED", "LoyaltyCard", card.s("id"));
  // Messages go only when not skipped, WhatsApp is on and the card's customer row exists.
  if (!skip && whatsappOn(c.db(), c.org())) {
    auto cu = c.db().q1("SELECT * FROM customers WHERE id = ?", {card.s("customer_id")});
    if (cu) {
      queueMessage(c, cu->s("id"), card.s("id"), cu->s("phone_number"), "purchase", cardMessage(c, card.s("id"), "purchaseTemplate"));
      if (before < threshold && after >= threshold)
        queueMessage(c, cu->s("id"), card.s("id"), cu->s("phone_number"), "reward", cardMessage(c, card.s("id"), "rewardTemplate"));
    }
  }
  // No order or store is returned, so a replay re-checks only the route's own access.
  return Made{cardJson(c, cardRow(c, card.s("id")), false), std::nullopt, std::nullopt};
}

Made validateReward(Ctx& c) {
  Row card = requireCard(c, c.param("id"));
  if (card.s("status") == "DISABLED") conflict(msg::kCardDisabled);
  int64_t threshold = thresholdOf(c, card), count = card.i("current_stamp_count");
  // Excess stamps carry over: 13 stamps with threshold 10 leave 3 and add one reward.
  if (count < threshold) conflict(msg::kNoReward);
  c.db().exec("UPDATE loyalty_cards SET current_stamp_count = ?, reward_count = reward_count + 1 WHERE id = ?",
              {std::max<int64_t>(0, count - threshold), card.s("id")});
  c.db().exec("INSERT INTO rewards (id, card_id, validated_by, created_at) VALUES (?, ?, ?, ?)",
              {newId("rwd"), card.s("id"), c.who().userId, c.now});
  audit(c, "REWARD_VALIDATED", "LoyaltyCard", card.s("id"));
  return Made{cardJson(c, cardRow(c, card.s("id")), false), std::nullopt, std::nullopt};
}

// Needs a customer and WhatsApp enabled (409 otherwise); the welcome message is queued whatever
// the card's status.
Json whatsappSend(Ctx& c) {
  Row card = requireCard(c, c.param("id"));
  if (card.null("customer_id")) conflict(msg::kCardUnassigned);
  if (!whatsappOn(c.db(), c.org())) conflict(msg::kWhatsappOff);
  auto cu = c.db().q1("SELECT * FROM customers WHERE id = ?", {card.s("customer_id")});
  queueMessage(c, cu->s("id"), card.s("id"), cu->s("phone_number"), "welcome", cardMessage(c, card.s("id"), "whatsappTemplate"));
  audit(c, "WHATSAPP_QUEUED", "LoyaltyCard", card.s("id"));
  return Json{{"queued", true}};
}

Json updateCustomer(Ctx& c) {
  auto cu = c.db().q1("SELECT * FROM customers WHERE id = ? AND org_id = ?", {c.param("id"), c.org()});
  if (!cu) notFound("Client");
  Body b = c.body();
  // Absent fields keep their current values; a given phone is normalised and must not belong to
  // another customer of the organisation.
  std::string name = b.has("fullName") ? trim(b.str("fullName", kNameMax)) : cu->s("full_name");
  std::string phone = b.has("phoneNumber") ? phoneOf(c, b, "phoneNumber") : cu->s("phone_number");
  if (c.db().q1("SELECT id FROM customers WHERE org_id = ? AND phone_key = ? AND id <> ?", {c.org(), phone, cu->s("id")}))
    conflict(msg::kPhoneTaken);
  c.db().exec("UPDATE customers SET full_name = ?, phone_number = ?, phone_key = ? WHERE id = ?",
              {name, phone, phone, cu->s("id")});
  audit(c, "CUSTOMER_UPDATED", "Customer", cu->s("id"));
  return customerJson(*c.db().q1("SELECT * FROM customers WHERE id = ?", {cu->s("id")}));
}

// A public route with no caller organisation: the card is found by code alone and the Config of
// the card's own organisation is used. Only counts and labels are returned, never the customer.
Json publicCard(Ctx& c) {
  auto k = c.db().q1("SELECT * FROM loyalty_cards WHERE card_code = ?", {upper(c.param("code"))});
  if (!k) notFound("Carte");
  Json config = configJson(c.db(), k->s("org_id"));
  int64_t threshold = k->null("reward_threshold") ? config["rewardThreshold"].get<int64_t>() : k->i("reward_threshold");
  return Json{{"cardCode", k->s("card_code")},
              {"currentStampCount", k->i("current_stamp_count")},
              {"rewardThreshold", threshold},
              {"rewardCount", k->i("reward_count")},
              {"rewardLabel", config["rewardLabel"]},
              {"restaurantName", config["restaurantName"]}};
}

// Creates an UNASSIGNED card with no customer.
Json generateCard(Ctx& c) { return cardJson(c, cardRow(c, newCard(c, std::nullopt)), false); }

Json assignCard(Ctx& c) {
  Row card = requireCard(c, c.param("id"));
  Body b = c.body();
  std::string phone = phoneOf(c, b, "phoneNumber");
  std::string name = trim(b.optStr("fullName", kNameMax).value_or(""));
  // Only an UNASSIGNED card can be assigned, so disabled cards are refused too; the customer is
  // reused when the phone is known.
  if (card.s("status") != "UNASSIGNED") conflict(msg::kCardAssigned);
  std::string customer = ensureCustomer(c, phone, name.empty() ? "Client" : name);
  c.db().exec("UPDATE loyalty_cards SET customer_id = ?, status = 'ASSIGNED' WHERE id = ?", {customer, card.s("id")});
  return cardJson(c, cardRow(c, card.s("id")), false);
}

Json cardStatus(Ctx& c) {
  Row card = requireCard(c, c.param("id"));
  std::string status = c.body().oneOf("status", {"ASSIGNED", "UNASSIGNED", "DISABLED"});
  // The status must agree with the customer link: ASSIGNED needs a customer and UNASSIGNED needs
  // none, while DISABLED is allowed either way.
  if (status == "ASSIGNED" && card.null("customer_id")) conflict(msg::kCardUnassigned);
  if (status == "UNASSIGNED" && !card.null("customer_id")) conflict(msg::kCardAssigned);
  c.db().exec("UPDATE loyalty_cards SET status = ? WHERE id = ?", {status, card.s("id")});
  return cardJson(c, cardRow(c, card.s("id")), false);
}

// Percent-encodes every byte except letters, digits and "-_.~", one byte at a time: a space gives
// "%20" and a UTF-8 "é" gives "%C3%A9". buf holds "%XX" and its terminator.
std::string urlEncode(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char ch : s) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", ch);
      out += buf;
    }
  }
  return out;
}

Json whatsappLink(Ctx& c) {
  Row card = requireCard(c, c.param("id"));
  if (card.null("customer_id")) conflict(msg::kCardUnassigned);
  auto cu = c.db().q1("SELECT phone_number FROM customers WHERE id = ?", {card.s("customer_id")});
  // wa.me takes the number as digits only, so the "+" and separators are dropped.
  return Json{{"url", "https://wa.me/" + digitsOf(cu->s("phone_number")) + "?text=" +
                          urlEncode(cardMessage(c, card.s("id"), "whatsappTemplate"))}};
}

Json listCustomers(Ctx& c) {
  Json out = Json::array();
  // Customers sorted by name ignoring case, with rowid ordering equal names.
  for (auto& r : c.db().q("SELECT * FROM customers WHERE org_id = ? ORDER BY full_name COLLATE NOCASE, rowid", {c.org()}))
    out.push_back(customerJson(r));
  return out;
}

Json stats(Ctx& c) {
  const std::string& org = c.org();
  Db& db = c.db();
  return Json{{"customers", db.scalar("SELECT COUNT(*) FROM customers WHERE org_id = ?", {org})},
              {"cards", db.scalar("SELECT COUNT(*) FROM loyalty_cards WHERE org_id = ?", {org})},
              {"purchases", db.scalar("SELECT COUNT(*) FROM purchases WHERE org_id = ?", {org})},
              {"rewards", db.scalar("SELECT COUNT(*) FROM rewards r JOIN loyalty_cards k ON k.id = r.card_id "
                                    "WHERE k.org_id = ?",
                                    {org})},
              {"auditEvents", db.scalar("SELECT COUNT(*) FROM audit_log WHERE org_id = ?", {org})}};
}

// The 100 newest audit events; the user's name appears only when that user row still exists.
Json history(Ctx& c) {
  Json logs = Json::array();
  for (auto& r : c.db().q(
           "SELECT a.id, a.action, a.resource_type, a.created_at, u.full_name FROM audit_log a "
           "LEFT JOIN users u ON u.id = a.user_id WHERE a.org_id = ? ORDER BY a.created_at DESC, a.rowid DESC LIMIT 100",
           {c.org()})) {
    Json e = {{"id", r.s("id")},
              {"action", r.s("action")},
              {"resourceType", r.s("resource_type")},
              {"createdAt", isoFormat(r.i("created_at"))}};
    if (!r.null("full_name")) e["user"] = Json{{"fullName", r.s("full_name")}};
    logs.push_back(std::move(e));
  }
  return Json{{"logs", std::move(logs)}};
}

}  // namespace

// Creating and sending routes go through keyed, so a retry with the same Idempotency-Key answers
// the first result. Card generation, status changes, stats and history need Admin; the public card
// route needs no login.
std::vector<RouteSpec> loyaltyRoutes() {
  return {
      {Method::Get, "/loyalty/cards", Access::Member, Env::Result, listCards},
      {Method::Post, "/loyalty/cards/create-and-send", Access::Member, Env::Result, keyed<createAndSend>},
      {Method::Post, "/loyalty/cards/find-or-create", Access::Member, Env::Result, keyed<findOrCreate>},
      {Method::Get, "/loyalty/cards/search", Access::Member, Env::Result, searchCard},
      {Method::Get, "/loyalty/cards/code/{code}", Access::Member, Env::Result, cardByCode},
      {Method::Get, "/loyalty/cards/{id}", Access::Member, Env::Result, cardDetail},
      {Method::Post, "/loyalty/cards/{id}/purchases", Access::Member, Env::Result, keyed<addPurchase>},
      {Method::Post, "/loyalty/cards/{id}/rewards/validate", Access::Member, Env::Result, keyed<validateReward>},
      {Method::Post, "/loyalty/cards/{id}/whatsapp-send", Access::Member, Env::Result, keyed<whatsappSend>},
      {Method::Patch, "/loyalty/customers/{id}", Access::Member, Env::Result, updateCustomer},
      {Method::Get, "/public/cards/{code}", Access::Public, Env::Result, publicCard},
      {Method::Post, "/loyalty/cards", Access::Admin, Env::Result, keyed<generateCard>},
      {Method::Post, "/loyalty/cards/{id}/assign", Access::Member, Env::Result, keyed<assignCard>},
      {Method::Patch, "/loyalty/cards/{id}/status", Access::Admin, Env::Result, cardStatus},
      {Method::Get, "/loyalty/cards/{id}/whatsapp-link", Access::Member, Env::Result, whatsappLink},
      {Method::Get, "/loyalty/customers", Access::Member, Env::Result, listCustomers},
      {Method::Get, "/loyalty/stats", Access::Admin, Env::Result, stats},
      {Method::Get, "/loyalty/history", Access::Admin, Env::Result, history},
  };
}

// Loyalty cards, purchases, rewards, customers, message types and the WhatsApp simulation.
#include <gtest/gtest.h>

#include "rules/phone.hpp"
#include "support/demo_test.hpp"

namespace {

// normalisePhone drops spaces, dots and dashes. A leading 0 becomes the given country prefix, a
// leading 00 becomes "+", and a bare country code gains "+". So "034 12 345 67" loses its 0 and
// gains "+261", giving "+261341234567".
TEST(Phone, Normalisation) {
  for (auto [typed, expected] : std::vector<std::pair<std::string, std::string>>{
           {"034 12 345 67", "+261341234567"}, {"+261 34 12 345 67", "+261341234567"}, {"261341234567", "+261341234567"},
           {"00261341234567", "+261341234567"}, {"34-12.345.67", "+261341234567"}, {"+33 6 12 34 56 78", "+33612345678"}})
    EXPECT_EQ(normalisePhone(typed, "+261").value_or("refused"), expected) << typed;
  // Short, non-numeric and empty input all yield nullopt; above, value_or("refused") turns an
  // unexpected refusal into a readable mismatch.
  for (const char* typed : {"12345", "-", ""}) EXPECT_FALSE(normalisePhone(typed, "+261").has_value()) << typed;
  // The prefix is a parameter: with "+33", "06 12 34 56 78" becomes "+33612345678".
  EXPECT_EQ(normalisePhone("06 12 34 56 78", "+33").value_or(""), "+33612345678");
}

class LoyaltyTest : public DemoTest {
 protected:

  // Looks a card up by its code with the staff token and returns the result object.
  Json card(const std::string& code) { return api.get("/api/loyalty/cards/code/" + code, staff).json["result"]; }
  // Returns the raw body of the test outbox for the demo organisation; callers parse it when they
  // need individual messages.
  std::string outbox() { return api.get("/__test/outbox?organization=creperie-du-port").body; }
};

// The first call creates a card with the default name "Client" and status ASSIGNED. The second
// call writes the same number in international form and finds that card: created is false and the
// given fullName is ignored.
TEST_F(LoyaltyTest, FindOrCreateMatchesNormalisedPhones) {
  auto first = api.post("/api/loyalty/cards/find-or-create", {{"phoneNumber", "034 12 345 67"}}, staff);
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json["result"]["created"], true);
  EXPECT_EQ(first.json["result"]["card"]["customer"]["fullName"], "Client");
  EXPECT_EQ(first.json["result"]["card"]["status"], "ASSIGNED");
  auto again = api.post("/api/loyalty/cards/find-or-create", {{"phoneNumber", "+261341234567"}, {"fullName", "Autre"}}, staff);
  EXPECT_EQ(again.json["result"]["created"], false);
  EXPECT_EQ(again.json["result"]["card"]["id"], first.json["result"]["card"]["id"]);
  EXPECT_EQ(again.json["result"]["card"]["customer"]["fullName"], "Client");
  // Six digits is one short of the minimum of seven.
  EXPECT_EQ(api.post("/api/loyalty/cards/find-or-create", {{"phoneNumber", "123456"}}, staff).error(), "Numéro invalide (minimum 7 chiffres)");
  std::string code = first.json["result"]["card"]["cardCode"];
  EXPECT_EQ(code.size(), 10u);
  // The QR value is the server's own base URL, built from the test backend's port, followed by
  // "/c/" and the card code.
  EXPECT_EQ(first.json["result"]["card"]["qrCodeValue"], "http://127.0.0.1:" + std::to_string(b.port()) + "/c/" + code);
}

// The card starts with 3 stamps. A purchase of 12000 adds one stamp, giving 4; explicit points of
// 3 then give 7.
TEST_F(LoyaltyTest, PurchasesRewardsAndOneOrderOnce) {
  Json c1 = card("kr-demo001");
  ASSERT_EQ(c1["currentStampCount"], 3);
  std::string id = c1["id"];
  auto p = api.post("/api/loyalty/cards/" + id + "/purchases", {{"amount", 12000}, {"note", "Vente caisse CMD-0001"}}, staff);
  ASSERT_EQ(p.status, 200) << p.body;
  EXPECT_EQ(p.json["result"]["currentStampCount"], 4);
  EXPECT_EQ(api.post("/api/loyalty/cards/" + id + "/purchases", {{"amount", 1}, {"points", 3}}, staff).json["result"]["currentStampCount"], 7);
  std::string other = card("KR-DEMO002")["id"];
  // "CMD-0001" in the earlier note ties that purchase to an order. The same order reference on a
  // different card is refused with 409, while a different reference inside a longer note is
  // accepted.
  auto dup = api.post("/api/loyalty/cards/" + other + "/purchases", {{"amount", 1}, {"note", "CMD-0001"}}, staff);
  EXPECT_EQ(dup.status, 409);
  EXPECT_EQ(dup.error(), "Achat déjà enregistré pour la commande CMD-0001");
  EXPECT_EQ(api.post("/api/loyalty/cards/" + other + "/purchases", {{"amount", 1}, {"note", "note CMD-0002 x"}}, staff).status, 200);
  // Zero amounts, fractional points and points sent as a string are all refused, as are purchases
  // on a card that has not been assigned to a customer.
  EXPECT_EQ(api.post("/api/loyalty/cards/" + other + "/purchases", {{"amount", 0}}, staff).error(), "Montant invalide");
  EXPECT_EQ(api.post("/api/loyalty/cards/" + other + "/purchases", {{"amount", 1}, {"points", 1.5}}, staff).error(), "Nombre de points invalide");
  EXPECT_EQ(api.post("/api/loyalty/cards/" + other + "/purchases", {{"amount", 1}, {"points", "2"}}, staff).status, 400);
  EXPECT_EQ(api.post("/api/loyalty/cards/" + card("KR-DEMO003")["id"].get<std::string>() + "/purchases", {{"amount", 1}}, staff).error(), "Carte non attribuée");

  // KR-DEMO002: 11 stamps now, threshold 10 → 1 kept.
  auto v = api.post("/api/loyalty/cards/" + other + "/rewards/validate", Json::object(), staff);
  ASSERT_EQ(v.status, 200) << v.body;
  EXPECT_EQ(v.json["result"]["currentStampCount"], 1);
  EXPECT_EQ(v.json["result"]["rewardCount"], 1);
  // After validation the card has 1 stamp, below its threshold, so a second validation is refused.
  EXPECT_EQ(api.post("/api/loyalty/cards/" + other + "/rewards/validate", Json::object(), staff).error(), "Aucun cadeau disponible pour cette carte");
  // KR-DEMO004 uses its own threshold of 8.
  Json c4 = card("KR-DEMO004");
  EXPECT_EQ(api.post("/api/loyalty/cards/" + c4["id"].get<std::string>() + "/rewards/validate", Json::object(), staff).json["result"]["currentStampCount"], 0);

  Json detail = api.get("/api/loyalty/cards/" + other, staff).json["result"];
  EXPECT_EQ(detail["rewards"].size(), 1u);
  EXPECT_EQ(detail["rewards"][0]["validatedBy"]["fullName"], "Lova Caisse");
  // The first listed purchase is the one recorded in this test.
  EXPECT_EQ(detail["purchases"][0]["note"], "note CMD-0002 x");
  Json stats = api.get("/api/loyalty/stats", admin).json["result"];
  EXPECT_EQ(stats["rewards"], 2);
  // 21 purchases come from the demo data, and 3 were accepted in this test: 12000, points 3, and
  // the CMD-0002 note.
  EXPECT_EQ(stats["purchases"], 21 + 3);
  // The newest log entry comes first: the last action was validating the reward on the fourth
  // card.
  EXPECT_EQ(api.get("/api/loyalty/history", admin).json["result"]["logs"][0]["action"], "REWARD_VALIDATED");
}

TEST_F(LoyaltyTest, SearchListAndCustomers) {
  // Search takes a card code in any case, or a local phone number (URL-encoded spaces) that is
  // normalised before matching.
  EXPECT_EQ(api.get("/api/loyalty/cards/search?q=kr-demo002", staff).json["result"]["cardCode"], "KR-DEMO002");
  EXPECT_EQ(api.get("/api/loyalty/cards/search?q=032%2000%20000%2002", staff).json["result"]["cardCode"], "KR-DEMO002");
  EXPECT_EQ(api.get("/api/loyalty/cards/search?q=0339999999", staff).error(), "Carte introuvable");
  // An encoded slash in the code is just an unknown code, not a different path.
  EXPECT_EQ(api.get("/api/loyalty/cards/code/KR-A%2FB", staff).error(), "Carte introuvable");
  // Page 2 with limit 2 returns entries three and four of the four cards; the listing ends with
  // the first demo card.
  Json page = api.get("/api/loyalty/cards?page=2&limit=2", staff).json["result"];
  EXPECT_EQ(page["total"], 4);
  ASSERT_EQ(page["cards"].size(), 2u);
  EXPECT_EQ(page["cards"][1]["cardCode"], "KR-DEMO001");
  EXPECT_EQ(api.get("/api/loyalty/cards?query=rasoa", staff).json["result"]["total"], 1);
  EXPECT_EQ(api.get("/api/loyalty/cards?query=0000004", staff).json["result"]["cards"][0]["cardCode"], "KR-DEMO004");
  std::string cust = card("KR-DEMO001")["customer"]["id"];
  // Changing a customer's number to one another customer already holds is refused. An accepted
  // update trims the name and normalises the number.
  EXPECT_EQ(api.patch("/api/loyalty/customers/" + cust, {{"fullName", "Rakoto"}, {"phoneNumber", "032 00 000 02"}}, staff).error(),
            "Ce numéro appartient déjà à un autre client");
  auto ok = api.patch("/api/loyalty/customers/" + cust, {{"fullName", " Rakoto J. "}, {"phoneNumber", "034 00 000 09"}}, staff);
  EXPECT_EQ(ok.json["result"], Json({{"id", cust}, {"fullName", "Rakoto J."}, {"phoneNumber", "+261340000009"}}));
  // The number just saved now belongs to a card, so create-and-send names that card in its
  // refusal.
  EXPECT_EQ(api.post("/api/loyalty/cards/create-and-send", {{"fullName", "X"}, {"phoneNumber", "+261340000009"}}, staff).error(),
            "Ce numéro a déjà une carte : KR-DEMO001");
  // The public route takes no token and exposes the threshold and reward label, but not the
  // customer.
  Json pub = api.get("/api/public/cards/kr-demo004").json["result"];
  EXPECT_EQ(pub["rewardThreshold"], 8);
  EXPECT_EQ(pub["rewardLabel"], "1 crêpe offerte");
  EXPECT_FALSE(pub.contains("customer"));
}

TEST_F(LoyaltyTest, WhatsappSimulation) {
  // Before the test control connects WhatsApp, nothing is sent and the new card's message waits as
  // PENDING.
  auto off = api.post("/api/loyalty/cards/create-and-send", {{"fullName", "Hanta"}, {"phoneNumber", "0341111111"}}, staff);
  ASSERT_EQ(off.status, 200) << off.body;
  EXPECT_EQ(off.json["result"]["whatsappSent"], false);
  EXPECT_EQ(off.json["result"]["card"]["whatsappQueueStatus"], "PENDING");
  ASSERT_EQ(api.post("/__test/whatsapp", {{"organization", "creperie-du-port"}, {"status", "connected"}}).status, 200);
  // Connecting sends the waiting message, which clears the card's queue status to null.
  EXPECT_EQ(card(off.json["result"]["card"]["cardCode"])["whatsappQueueStatus"], nullptr);
  auto on = api.post("/api/loyalty/cards/create-and-send", {{"fullName", "Tiana"}, {"phoneNumber", "0342222222"}}, staff);
  EXPECT_EQ(on.json["result"]["whatsappSent"], true);
  EXPECT_NE(outbox().find("Bonjour Tiana"), std::string::npos);
  // failSends keeps the link connected but makes every send fail, so the manual resend is queued
  // and then marks the card FAILED.
  ASSERT_EQ(api.post("/__test/whatsapp", {{"organization", "creperie-du-port"}, {"status", "connected"}, {"failSends", true}}).status, 200);
  std::string cid = card("KR-DEMO001")["id"];
  EXPECT_EQ(api.post("/api/loyalty/cards/" + cid + "/whatsapp-send", Json::object(), staff).json["result"]["queued"], true);
  EXPECT_EQ(card("KR-DEMO001")["whatsappQueueStatus"], "FAILED");

  auto n = api.post("/api/notifications/send", {{"message", " Promo ! "}}, staff);
  ASSERT_EQ(n.status, 200) << n.body;
  EXPECT_EQ(n.json["result"]["queued"], 5);
  // The message is checked after trimming, so one made only of spaces is missing.
  EXPECT_EQ(api.post("/api/notifications/send", {{"message", "  "}}, staff).error(), "Message requis");
  std::string op = api.op();
  std::string org = api.get("/api/super/organizations", op).json["data"][0]["id"];
  // Turning the feature off for the organisation blocks broadcasts with a French error and makes a
  // card resend answer 409.
  api.patch("/api/super/organizations/" + org, {{"features", {{"whatsapp", false}}}}, op);
  EXPECT_EQ(api.post("/api/notifications/send", {{"message", "x"}}, staff).error(), "WhatsApp n'est pas activé pour cette organisation");
  EXPECT_EQ(api.post("/api/loyalty/cards/" + cid + "/whatsapp-send", Json::object(), staff).status, 409);
}

TEST_F(LoyaltyTest, DailyLimitHoldsMessagesUntilTomorrow) {
  // With a limit of 2 per day, the broadcast queues 3 messages and sends only 2. Advancing the
  // test clock by 24 h (86 400 000 ms) and reconnecting sends the third, for 3 in total.
  api.patch("/api/config", {{"whatsappDailyLimit", 2}}, admin);
  api.post("/__test/whatsapp", {{"organization", "creperie-du-port"}, {"status", "connected"}});
  EXPECT_EQ(api.post("/api/notifications/send", {{"message", "Bonjour"}}, staff).json["result"]["queued"], 3);
  Json m = Json::parse(outbox())["messages"];
  int sent = 0;
  // The comparison yields a bool, which adds 0 or 1.
  for (auto& e : m) sent += e["status"] == "SENT";
  EXPECT_EQ(sent, 2);
  b.clock().advance(24 * 3600 * 1000LL);
  api.post("/__test/whatsapp", {{"organization", "creperie-du-port"}, {"status", "connected"}});
  sent = 0;
  m = Json::parse(outbox())["messages"];
  for (auto& e : m) sent += e["status"] == "SENT";
  EXPECT_EQ(sent, 3);
}

TEST_F(LoyaltyTest, MessageTypesAndLinkState) {
  // Staff see one template fewer than admins.
  EXPECT_EQ(api.get("/api/notifications/templates", staff).json["result"].size(), 2u);
  EXPECT_EQ(api.get("/api/notifications/templates", admin).json["result"].size(), 3u);
  auto t = api.post("/api/notifications/templates", {{"name", "Nouveau"}, {"emoji", " "}, {"defaultText", "Texte"}, {"sortOrder", 5}}, admin);
  ASSERT_EQ(t.status, 200) << t.body;
  // A blank emoji is replaced by the default one.
  EXPECT_EQ(t.json["result"]["emoji"], "📢");
  EXPECT_EQ(api.post("/api/notifications/templates", {{"name", " "}, {"defaultText", "x"}}, admin).error(), "Nom et texte requis");
  EXPECT_EQ(api.post("/api/notifications/templates", {{"name", "x"}, {"defaultText", "x"}}, staff).status, 403);
  std::string id = t.json["result"]["id"];
  EXPECT_EQ(api.patch("/api/notifications/templates/" + id, {{"name", "Renommé"}, {"emoji", "🎉"}, {"defaultText", "T"}}, admin).json["result"]["name"], "Renommé");
  EXPECT_EQ(api.del("/api/notifications/templates/" + id, admin).status, 200);

  // The simulated link moves one step per status call: initializing, then qr_ready. The QR image
  // is only available once it is ready, as a data URL.
  EXPECT_EQ(api.get("/api/whatsapp/qr", admin).error(), "Aucun QR code à scanner");
  EXPECT_EQ(api.get("/api/whatsapp/status", admin).json["result"]["status"], "initializing");
  Json ready = api.get("/api/whatsapp/status", admin).json["result"];
  EXPECT_EQ(ready, Json({{"status", "qr_ready"}, {"qrReady", true}}));
  EXPECT_EQ(api.get("/api/whatsapp/qr", admin).json["result"]["qrDataUrl"].get<std::string>().rfind("data:image/", 0), 0u);
}

TEST_F(LoyaltyTest, QueuedMessagesAreSettledByTheTestControl) {
  auto created = api.post("/api/loyalty/cards/create-and-send", {{"fullName", "Hanta"}, {"phoneNumber", "0341111111"}}, staff);
  ASSERT_EQ(created.status, 200) << created.body;
  std::string code = created.json["result"]["card"]["cardCode"];
  Json messages = Json::parse(outbox())["messages"];
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["status"], "PENDING");
  std::string id = messages[0]["id"];

  // The test control settles a PENDING message exactly once. FAILED marks the card; a second
  // settlement gives 409, an unknown id 404, and PENDING is not an allowed target (400).
  EXPECT_EQ(api.post("/__test/outbox/" + id, {{"status", "FAILED"}}).status, 200);
  EXPECT_EQ(card(code)["whatsappQueueStatus"], "FAILED");
  EXPECT_EQ(api.post("/__test/outbox/" + id, {{"status", "SENT"}}).status, 409);
  EXPECT_EQ(api.post("/__test/outbox/msg_0000000000000000", {{"status", "SENT"}}).status, 404);
  EXPECT_EQ(api.post("/__test/outbox/" + id, {{"status", "PENDING"}}).status, 400);

  // A resend creates a second outbox message and puts the card back to PENDING; settling that
  // message as SENT clears the card's status.
  api.post("/api/loyalty/cards/" + card(code)["id"].get<std::string>() + "/whatsapp-send", Json::object(), staff);
  EXPECT_EQ(card(code)["whatsappQueueStatus"], "PENDING");
  std::string second = Json::parse(outbox())["messages"][1]["id"];
  EXPECT_EQ(api.post("/__test/outbox/" + second, {{"status", "SENT"}}).status, 200);
  EXPECT_EQ(card(code)["whatsappQueueStatus"], nullptr);
  EXPECT_EQ(Json::parse(outbox())["messages"][1]["status"], "SENT");
}

TEST_F(LoyaltyTest, ContactPhoneFollowsTheCreationRuleAndFiguresAreForAdministrators) {
  std::string cust = card("KR-DEMO001")["customer"]["id"];
  // Contact edits use the same seven-digit rule as card creation. Blank numbers are refused, and
  // padded ones are trimmed and normalised.
  auto shortPhone = api.patch("/api/loyalty/customers/" + cust, {{"fullName", "Rakoto"}, {"phoneNumber", "+26112"}}, staff);
  EXPECT_EQ(shortPhone.status, 400);
  EXPECT_EQ(shortPhone.error(), "Numéro invalide (minimum 7 chiffres)");
  auto blank = api.patch("/api/loyalty/customers/" + cust, {{"fullName", "Rakoto"}, {"phoneNumber", "   "}}, staff);
  EXPECT_EQ(blank.status, 400);
  auto padded = api.patch("/api/loyalty/customers/" + cust, {{"fullName", "Rakoto"}, {"phoneNumber", "  +261 34 00 000 09  "}}, staff);
  EXPECT_EQ(padded.json["result"]["phoneNumber"], "+261340000009");

  // Loyalty figures, history and template edits or deletions are for admins only; staff get 403.
  EXPECT_EQ(api.get("/api/loyalty/stats", staff).status, 403);
  EXPECT_EQ(api.get("/api/loyalty/history", staff).status, 403);
  EXPECT_EQ(api.get("/api/loyalty/stats", admin).status, 200);
  Json t = api.get("/api/notifications/templates", admin).json["result"][0];
  std::string id = t["id"];
  EXPECT_EQ(api.patch("/api/notifications/templates/" + id, {{"name", "x"}, {"emoji", "x"}, {"defaultText", "x"}}, staff).status, 403);
  EXPECT_EQ(api.del("/api/notifications/templates/" + id, staff).status, 403);
}

}  // namespace

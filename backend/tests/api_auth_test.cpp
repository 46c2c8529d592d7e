// Sign-in family, session lifecycle, profile and credentials.
#include <gtest/gtest.h>

#include "support/test_backend.hpp"

namespace {

const char* kAdminEmail = "admin@creperie-du-port.test";
const char* kAdminPassword = "Admin#2026";

// Each test gets a fresh TestBackend and an Api bound to its port; b is declared before api, so
// the backend exists by the time api reads b.port().
class AuthTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
};

// The timestamp is the backend's test clock rather than wall time, which is why later tests can
// move it with b.clock().advance.
TEST_F(AuthTest, HealthAnswersTheClock) {
  auto r = api.get("/api/health");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json["status"], "ok");
  EXPECT_EQ(r.json["timestamp"], "2026-03-16T07:00:00.000Z");
}

// The second body uses an upper-case, space-padded e-mail and a padded, mixed-case organisation
// code, yet both bodies must produce the same result, so the server trims and case-folds both
// fields before matching.
TEST_F(AuthTest, SignInWithAndWithoutCodeGivesLoginResult) {
  for (Json body : {Json{{"email", kAdminEmail}, {"password", kAdminPassword}},
                    Json{{"email", "  ADMIN@creperie-du-port.test "}, {"password", kAdminPassword}, {"organization", " Creperie-du-Port "}}}) {
    auto r = api.post("/api/auth/login", body);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_FALSE(r.json["accessToken"].get<std::string>().empty());
    EXPECT_FALSE(r.json["refreshToken"].get<std::string>().empty());
    EXPECT_EQ(r.json["user"]["role"], "ADMIN");
    // The PIN is always returned masked as four dots; the password field must not appear at all.
    EXPECT_EQ(r.json["user"]["pinCode"], "••••");
    EXPECT_FALSE(r.json["user"].contains("password"));
    EXPECT_EQ(r.json["organization"]["slug"], "creperie-du-port");
    EXPECT_EQ(r.json["organization"]["features"].size(), 8u);
  }
}

// A wrong password and an unknown e-mail must give the same 401 text, so a response never shows
// whether an e-mail exists. An unknown organisation code gets its own text.
TEST_F(AuthTest, WrongPasswordAndUnknownEmailShareOneText) {
  auto wrong = api.post("/api/auth/login", {{"email", kAdminEmail}, {"password", "Nope#2026"}});
  auto unknown = api.post("/api/auth/login", {{"email", "nobody@x.test"}, {"password", kAdminPassword}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(wrong.error(), "E-mail ou mot de passe incorrect");
  EXPECT_EQ(unknown.error(), wrong.error());
  auto code = api.post("/api/auth/login", {{"email", kAdminEmail}, {"password", kAdminPassword}, {"organization", "inconnu"}});
  EXPECT_EQ(code.status, 401);
  EXPECT_EQ(code.error(), "Code organisation inconnu");
}

// The platform operator (SUPER_ADMIN) can use the ordinary sign-in screen and gets a null
// organisation and no pinCode key. An organisation administrator is refused on the operator screen
// with the generic credentials text rather than a role message.
TEST_F(AuthTest, OperatorSignsInOnTheOrdinaryScreenButNotTheReverse) {
  auto r = api.post("/api/auth/login", {{"email", "operateur@plateforme.test"}, {"password", "Operateur#2026"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["user"]["role"], "SUPER_ADMIN");
  EXPECT_TRUE(r.json["organization"].is_null());
  EXPECT_FALSE(r.json["user"].contains("pinCode"));
  auto admin = api.post("/api/super/auth/login", {{"email", kAdminEmail}, {"password", kAdminPassword}});
  EXPECT_EQ(admin.status, 401);
  EXPECT_EQ(admin.error(), "E-mail ou mot de passe incorrect");
}

// Creating a second organisation whose administrator reuses the same e-mail makes a login without
// a code ambiguous (400). With the code "autre", that organisation's own password is checked.
TEST_F(AuthTest, EmailInTwoOrganisationsNeedsTheCode) {
  std::string op = api.op();
  auto created = api.post("/api/super/organizations",
                          {{"name", "Autre"}, {"slug", "autre"}, {"features", Json::object()},
                           {"admin", {{"fullName", "A"}, {"email", kAdminEmail}, {"password", "Autre#2026"}}}},
                          op);
  ASSERT_EQ(created.status, 200) << created.body;
  auto r = api.post("/api/auth/login", {{"email", kAdminEmail}, {"password", kAdminPassword}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.error(), "Cet e-mail existe dans plusieurs organisations : saisissez le code organisation");
  auto withCode = api.post("/api/auth/login", {{"email", kAdminEmail}, {"password", "Autre#2026"}, {"organization", "autre"}});
  EXPECT_EQ(withCode.status, 200);
  // PIN sign-in without a code is now ambiguous.
  auto pin = api.post("/api/auth/pin-login", {{"pinCode", "4321"}});
  // With two active organisations, a PIN alone can no longer pick one, so the code becomes
  // mandatory.
  EXPECT_EQ(pin.status, 400);
  EXPECT_EQ(pin.error(), "Code organisation requis pour la connexion par PIN");
}

// Deactivating a user rejects that user's already-issued token on the next request and blocks
// sign-in with a specific text. Reactivating restores sign-in. Suspending the organisation does
// the same for every member's token and login.
TEST_F(AuthTest, InactiveAccountAndSuspendedOrganisation) {
  std::string admin = api.admin();
  auto users = api.get("/api/users", admin).json["result"];
  std::string staffId;
  for (auto& u : users)
    if (u["role"] == "STAFF") staffId = u["id"];
  std::string staffToken = api.staff();
  ASSERT_EQ(api.patch("/api/users/" + staffId, {{"isActive", false}}, admin).status, 200);
  EXPECT_EQ(api.get("/api/menu", staffToken).status, 401);
  auto r = api.post("/api/auth/login", {{"email", "caisse@creperie-du-port.test"}, {"password", "Caisse#2026"}});
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.error(), "Ce compte est désactivé");
  ASSERT_EQ(api.patch("/api/users/" + staffId, {{"isActive", true}}, admin).status, 200);
  EXPECT_EQ(api.post("/api/auth/login", {{"email", "caisse@creperie-du-port.test"}, {"password", "Caisse#2026"}}).status, 200);

  std::string op = api.op();
  // A fresh backend lists only the seeded organisation, so data[0] is it.
  std::string orgId = api.get("/api/super/organizations", op).json["data"][0]["id"];
  ASSERT_EQ(api.patch("/api/super/organizations/" + orgId, {{"isActive", false}}, op).status, 200);
  EXPECT_EQ(api.get("/api/menu", admin).status, 401);
  auto s = api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword));
  EXPECT_EQ(s.status, 401);
  EXPECT_EQ(s.error(), "Cette organisation est suspendue");
  ASSERT_EQ(api.patch("/api/super/organizations/" + orgId, {{"isActive", true}}, op).status, 200);
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword)).status, 200);
}

// Five refused attempts trigger throttling, and even the correct password then gets 429. Advancing
// the clock by 10 * 60 * 1000 = 600000 ms, exactly ten minutes, lifts the block.
TEST_F(AuthTest, FiveRefusalsThrottleUntilTenMinutesPass) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kAdminEmail, "Wrong#2026")).status, 401);
  auto blocked = api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword));
  EXPECT_EQ(blocked.status, 429);
  EXPECT_EQ(blocked.error(), "Trop de tentatives — réessayez dans 10 minutes");
  b.clock().advance(10 * 60 * 1000);
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword)).status, 200);
}

TEST_F(AuthTest, PinSignIn) {
  struct Case {
    Json pin;
    int status;
    std::string error;
  };
  // " 4321 " succeeds, so the PIN is trimmed. A non-digit string ("12a4") and a JSON number (5)
  // both fall into the same "PIN incorrect" 401 as an unknown PIN.
  for (const auto& c : std::vector<Case>{{"1234", 200, ""}, {" 4321 ", 200, ""}, {"9999", 401, "PIN incorrect"},
                                         {"12a4", 401, "PIN incorrect"}, {5, 401, "PIN incorrect"}}) {
    auto r = api.post("/api/auth/pin-login", {{"pinCode", c.pin}, {"organization", "creperie-du-port"}});
    EXPECT_EQ(r.status, c.status) << c.pin.dump();
    if (c.status == 200) {
      EXPECT_EQ(r.json["user"]["pinCode"], "••••");
      EXPECT_EQ(r.json["organization"]["slug"], "creperie-du-port");
    } else {
      EXPECT_EQ(r.error(), c.error);
    }
  }
  // A single active organisation: the code may be left out.
  EXPECT_EQ(api.post("/api/auth/pin-login", {{"pinCode", "1234"}}).json["user"]["role"], "STAFF");
}

// Registration is open only while the data set has no administrator. The default set already has
// one (403); the "bare" set has none.
TEST(Register, OnlyWhileNoAdminExists) {
  {
    TestBackend demo;
    Api api(demo.port());
    EXPECT_EQ(api.get("/api/public/bootstrap-status").json["result"]["bootstrapEnabled"], false);
    auto r = api.post("/api/auth/register", {{"fullName", "X"}, {"email", "x@y.test"}, {"password", "Abcdef1!"}});
    EXPECT_EQ(r.status, 403);
    EXPECT_NE(r.error().find("Bootstrap admin is no longer available"), std::string::npos);
  }
  TestBackend bare("bare");
  Api api(bare.port());
  EXPECT_EQ(api.get("/api/public/bootstrap-status").json["result"]["bootstrapEnabled"], true);
  // Comparing fingerprints before and after shows that a rejected weak password writes nothing.
  std::string fp = bare.fingerprint();
  auto weak = api.post("/api/auth/register", {{"fullName", "Rado"}, {"email", "rado@x.test"}, {"password", "abc"}});
  EXPECT_EQ(weak.status, 400);
  EXPECT_EQ(bare.fingerprint(), fp);
  // Padded name and e-mail are trimmed before storage. The response carries no organisation key,
  // and bootstrap closes right after, so a second registration gets 403.
  auto r = api.post("/api/auth/register",
                    {{"fullName", " Rado "}, {"email", " rado@x.test "}, {"password", "Abcdef1!"}, {"pinCode", "2468"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.json.contains("accessToken"));
  EXPECT_FALSE(r.json.contains("organization"));
  EXPECT_EQ(r.json["user"]["fullName"], "Rado");
  EXPECT_EQ(r.json["user"]["role"], "ADMIN");
  EXPECT_EQ(r.json["user"]["pinCode"], "••••");
  EXPECT_EQ(api.get("/api/public/bootstrap-status").json["result"]["bootstrapEnabled"], false);
  EXPECT_EQ(api.post("/api/auth/register", {{"fullName", "Y"}, {"email", "y@x.test"}, {"password", "Abcdef1!"}}).status, 403);
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody("rado@x.test", "Abcdef1!")).status, 200);
}

// After advancing 61 minutes the access token is refused with the expiry text, while health
// ignores the token. The refresh token still works and returns a new pair with a different refresh
// token.
TEST_F(AuthTest, RefreshRotatesAndLogoutRevokes) {
  auto login = api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword));
  std::string access = login.json["accessToken"], refresh = login.json["refreshToken"];
  b.clock().advance(61 * 60 * 1000);
  EXPECT_EQ(api.get("/api/menu", access).status, 401);
  EXPECT_EQ(api.get("/api/menu", access).error(), "Session expirée — reconnectez-vous");
  EXPECT_EQ(api.get("/api/health", access).status, 200);

  auto r = api.post("/api/auth/refresh", {{"refreshToken", refresh}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["organization"]["features"].size(), 8u);
  EXPECT_EQ(r.json["user"]["email"], kAdminEmail);
  std::string access2 = r.json["accessToken"], refresh2 = r.json["refreshToken"];
  EXPECT_NE(refresh2, refresh);
  EXPECT_EQ(api.get("/api/menu", access2).status, 200);

  EXPECT_EQ(api.post("/api/auth/logout", {{"refreshToken", refresh2}}).status, 200);
  // After rotation and logout, the first refresh token is refused. Logout also invalidates the
  // access token issued with refresh2.
  EXPECT_EQ(api.post("/api/auth/refresh", {{"refreshToken", refresh}}).status, 401);
  EXPECT_EQ(api.get("/api/menu", access2).status, 401);
  EXPECT_EQ(api.post("/api/auth/refresh", {{"refreshToken", refresh2}}).status, 401);
  // A repeated logout of an already revoked token still answers 200 with an empty object. A
  // refresh request with no token gets 401.
  auto again = api.post("/api/auth/logout", {{"refreshToken", refresh2}});
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json, Json::object());
  EXPECT_EQ(api.post("/api/auth/refresh", Json::object()).status, 401);
}

TEST_F(AuthTest, TestControlExpiresAccessTokens) {
  std::string t = api.admin();
  // This test-only endpoint expires the access tokens held by the given e-mail without moving the
  // clock.
  ASSERT_EQ(api.post("/__test/tokens/expire", {{"email", kAdminEmail}}).status, 200);
  EXPECT_EQ(api.get("/api/menu", t).status, 401);
}

TEST_F(AuthTest, ProfileAndCredentials) {
  std::string t = api.admin();
  auto p = api.get("/api/auth/profile", t);
  ASSERT_EQ(p.status, 200);
  EXPECT_EQ(p.json["result"]["user"]["email"], kAdminEmail);
  EXPECT_EQ(p.json["result"]["user"]["pinCode"], "••••");

  struct Case {
    Json body;
    int status;
    std::string error;
  };
  // Each refusal is checked against the fingerprint, so no rejected request may write anything. A
  // whitespace-only current password counts as missing. Sending only the current password is
  // "nothing to change". "1234" collides with the staff PIN used in PinSignIn, hence 409.
  for (const auto& c : std::vector<Case>{
           {{{"newPassword", "Neuf#2026"}}, 400, "Mot de passe actuel requis"},
           {{{"currentPassword", "  "}, {"newPassword", "Neuf#2026"}}, 400, "Mot de passe actuel requis"},
           {{{"currentPassword", "Faux#2026"}, {"newPassword", "Neuf#2026"}}, 400, "Mot de passe actuel incorrect"},
           {{{"currentPassword", kAdminPassword}}, 400, "Rien à modifier"},
           {{{"currentPassword", kAdminPassword}, {"newPassword", "faible"}}, 400,
            "Mot de passe trop faible : 8 caractères minimum, avec majuscule, minuscule, chiffre et symbole"},
           {{{"currentPassword", kAdminPassword}, {"newPinCode", "12"}}, 400, "Le PIN doit comporter 4 à 6 chiffres"},
           {{{"currentPassword", kAdminPassword}, {"newPinCode", "1234"}}, 409, "Ce PIN est déjà utilisé par un autre compte"},
       }) {
    std::string fp = b.fingerprint();
    auto r = api.patch("/api/auth/credentials", c.body, t);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(b.fingerprint(), fp);
  }
  // The PIN becomes 8642 and the old admin PIN 4321 stops working. Pin-login without a code works
  // here because only one organisation exists. The password is untouched, so a normal login still
  // succeeds.
  auto ok = api.patch("/api/auth/credentials", {{"currentPassword", kAdminPassword}, {"newPinCode", "8642"}}, t);
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.json["user"]["pinCode"], "••••");
  EXPECT_EQ(api.post("/api/auth/pin-login", {{"pinCode", "8642"}}).json["user"]["role"], "ADMIN");
  EXPECT_EQ(api.post("/api/auth/pin-login", {{"pinCode", "4321"}}).status, 401);
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword)).status, 200);
  // Other sessions stay valid.
  EXPECT_EQ(api.get("/api/menu", t).status, 200);

  // An operator account cannot receive a PIN but can change its password. The new password is then
  // accepted on the operator sign-in screen.
  std::string op = api.op();
  auto opPin = api.patch("/api/auth/credentials", {{"currentPassword", "Operateur#2026"}, {"newPinCode", "1111"}}, op);
  EXPECT_EQ(opPin.status, 400);
  EXPECT_EQ(opPin.error(), "Un compte plateforme n'a pas de PIN");
  auto opPw = api.patch("/api/auth/credentials", {{"currentPassword", "Operateur#2026"}, {"newPassword", "Neuf#2026x"}}, op);
  EXPECT_EQ(opPw.status, 200);
  EXPECT_EQ(api.post("/api/super/auth/login", api.loginBody("operateur@plateforme.test", "Neuf#2026x")).status, 200);
}

}  // namespace

TEST_F(AuthTest, OrganisationCreationIsOneTransaction) {
  std::string op = api.op();
  Json body = {{"name", "Bar du Lac"},
               {"slug", "bar-du-lac"},
               {"storeName", "Lac"},
               {"features", {{"pos", true}}},
               {"admin", {{"fullName", "Rado"}, {"email", "rado@lac.test"}, {"password", "Lac#2026ok"}}}};
  // A failure after the organisation, its store and its admin are written leaves nothing behind.
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/super/organizations"}, {"stage", "beforeCommit"}}).status, 200);
  std::string before = b.fingerprint();
  EXPECT_EQ(api.post("/api/super/organizations", body, op).status, 500);
  EXPECT_EQ(b.fingerprint(), before);
  // Clearing the faults lets the same body succeed on the next attempt.
  ASSERT_EQ(api.raw("DELETE", "/__test/faults", "").status, 200);

  auto created = api.post("/api/super/organizations", body, op);
  ASSERT_EQ(created.status, 200) << created.body;
  // The created organisation reports exactly one store and one user: the store named in storeName
  // and its administrator.
  EXPECT_EQ(created.json["data"]["counts"]["stores"], 1);
  EXPECT_EQ(created.json["data"]["counts"]["users"], 1);
  // Its administrator signs in and sees only the new organisation's records.
  auto login = api.post("/api/auth/login", {{"email", "rado@lac.test"}, {"password", "Lac#2026ok"}, {"organization", "bar-du-lac"}});
  ASSERT_EQ(login.status, 200) << login.body;
  std::string token = login.json["accessToken"];
  auto stores = api.get("/api/stores", token).json["data"];
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0]["name"], "Lac");
  EXPECT_EQ(api.get("/api/users", token).json["result"].size(), 1u);
  // The new organisation starts with an empty menu, and its administrator sees only its own store
  // and user.
  EXPECT_TRUE(api.get("/api/menu", token).json["result"].empty());
  // An organisation's administrator never reaches the console.
  EXPECT_EQ(api.get("/api/super/organizations", token).status, 403);
  // The console refuses the administrator even when the target is their own organisation.
  EXPECT_EQ(api.patch("/api/super/organizations/" + created.json["data"]["id"].get<std::string>(), {{"isActive", false}}, token).status, 403);
}

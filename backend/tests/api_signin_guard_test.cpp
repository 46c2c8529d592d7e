// Sign-in refusals that tell nothing, counters per account and till, and refresh-token reuse.
#include <gtest/gtest.h>

#include "server/crypto.hpp"
#include "support/test_backend.hpp"

namespace {

const char* kAdminEmail = "admin@creperie-du-port.test";
const char* kAdminPassword = "Admin#2026";
// The cashier's password is passed inline as "Caisse#2026" where a test needs it.
const char* kStaffEmail = "caisse@creperie-du-port.test";

// Each test builds its own TestBackend and an Api bound to its port, so counters, tokens and the
// test clock are per test.
class SignInGuardTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
};

TEST_F(SignInGuardTest, UnknownEmailAndWrongPasswordAreRefusedAlikeAndBothHash) {
  std::vector<Reply> replies;
  // Wrong password on a real account, unknown e-mail, and unknown e-mail with an organization:
  // each must run exactly one password verification, measured as the counter's difference around
  // the call.
  for (const Json& body : {Json{{"email", kAdminEmail}, {"password", "Faux#2026"}},
                           Json{{"email", "personne@creperie-du-port.test"}, {"password", "Faux#2026"}},
                           Json{{"email", "personne@creperie-du-port.test"}, {"password", "Faux#2026"},
                                {"organization", "creperie-du-port"}}}) {
    uint64_t before = passwordVerifications();
    replies.push_back(api.post("/api/auth/login", body));
    EXPECT_EQ(passwordVerifications() - before, 1u) << body.dump();
  }
  uint64_t before = passwordVerifications();
  // The platform operator's sign-in must also hash once and refuse with the very same body.
  auto op = api.post("/api/super/auth/login", {{"email", "personne@plateforme.test"}, {"password", "Faux#2026"}});
  EXPECT_EQ(passwordVerifications() - before, 1u);
  replies.push_back(op);
  // Whole bodies are compared against the first reply, so every field matches, not only the
  // message.
  for (const auto& r : replies) {
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.body, replies.front().body);
  }
  EXPECT_EQ(replies.front().error(), "E-mail ou mot de passe incorrect");
}

TEST_F(SignInGuardTest, ACashiersRefusalsDoNotLockTheManagerOutOfTheSameTill) {
  // Five wrong passwords, then the right one: the sixth try is refused with 429.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kStaffEmail, "Faux#2026")).status, 401);
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kStaffEmail, "Caisse#2026")).status, 429);
  // The manager on the same till still signs in, so the count is per account, not per till alone.
  auto manager = api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword));
  EXPECT_EQ(manager.status, 200) << manager.body;
  // Unknown e-mails tried from the till count on their own too.
  for (int i = 0; i < 5; ++i) api.post("/api/auth/login", api.loginBody("x" + std::to_string(i) + "@x.test", "Faux#2026"));
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword)).status, 200);
}

TEST_F(SignInGuardTest, ARefreshTokenPresentedAgainAfterAMinuteEndsItsWholeSession) {
  auto login = api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword));
  std::string refresh = login.json["refreshToken"];
  // A second, separate session of the same account, kept as the one that must survive.
  auto other = api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword));
  auto rotated = api.post("/api/auth/refresh", {{"refreshToken", refresh}});
  ASSERT_EQ(rotated.status, 200) << rotated.body;
  std::string access2 = rotated.json["accessToken"], refresh2 = rotated.json["refreshToken"];
  ASSERT_EQ(api.get("/api/auth/profile", access2).status, 200);

  // Moves the test clock 61 s past the rotation before the old refresh token is shown again.
  b.clock().advance(61 * 1000);
  auto reuse = api.post("/api/auth/refresh", {{"refreshToken", refresh}});
  EXPECT_EQ(reuse.status, 401);
  EXPECT_EQ(reuse.error(), "Session expirée — reconnectez-vous");
  // Every token of that session is gone; another session of the same account lives on.
  EXPECT_EQ(api.get("/api/auth/profile", access2).status, 401);
  EXPECT_EQ(api.post("/api/auth/refresh", {{"refreshToken", refresh2}}).status, 401);
  EXPECT_EQ(api.get("/api/auth/profile", other.json["accessToken"].get<std::string>()).status, 200);
  EXPECT_EQ(api.post("/api/auth/refresh", {{"refreshToken", other.json["refreshToken"]}}).status, 200);
}

}  // namespace

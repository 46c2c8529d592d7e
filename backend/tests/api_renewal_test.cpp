// A renewal whose answer was lost keeps its session: the refresh token just replaced, presented again within a
// minute, gets the pair already issued for it; later, or an older token, ends the session as a leak would.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

#include "support/demo_test.hpp"

namespace {

constexpr const char* kAdminEmail = "admin@creperie-du-port.test";
constexpr const char* kAdminPassword = "Admin#2026";

class RenewalTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};

  Reply renew(const std::string& refresh) { return api.post("/api/auth/refresh", {{"refreshToken", refresh}}); }
  Json signIn() { return api.post("/api/auth/login", api.loginBody(kAdminEmail, kAdminPassword)).json; }
  bool works(const Json& pair) { return api.get("/api/auth/profile", pair["accessToken"].get<std::string>()).status == 200; }
  // The answer lost on its way back: after the commit (a gateway's 5xx), or read here and never delivered.
  Reply lostRenewal(const std::string& refresh, bool afterCommit) {
    if (!afterCommit) return renew(refresh);
    EXPECT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/auth/refresh"}, {"stage", "afterCommit"}, {"times", 1}}).status, 200);
    EXPECT_EQ(renew(refresh).status, 500);
    return Reply{};
  }
};

TEST_F(RenewalTest, ARenewalPresentedAgainWithinAMinuteGetsThePairItWasGiven) {
  for (bool afterCommit : {true, false}) {
    SCOPED_TRACE(afterCommit ? "a 5xx after the commit" : "an answer never delivered");
    Json session = signIn();
    std::string refresh = session["refreshToken"];
    Reply lost = lostRenewal(refresh, afterCommit);
    b.clock().advance(59 * 1000);
    std::string fp = b.fingerprint();
    auto again = renew(refresh);
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(b.fingerprint(), fp);  // nothing rotated again
    if (!afterCommit) EXPECT_EQ(again.json, lost.json);
    EXPECT_NE(again.json["refreshToken"], refresh);
    EXPECT_EQ(again.json["user"]["email"], kAdminEmail);
    EXPECT_EQ(again.json["organization"]["features"].size(), 8u);
    // Asked once more, the same pair; the pair works and renews as any other.
    EXPECT_EQ(renew(refresh).json, again.json);
    EXPECT_TRUE(works(again.json));
    auto next = renew(again.json["refreshToken"]);
    ASSERT_EQ(next.status, 200) << next.body;
    EXPECT_TRUE(works(next.json));
  }
}

// Each way the replaced token is seen again that is not a lost answer ends the whole session, as a leak does.
TEST_F(RenewalTest, LaterOrOlderTokensEndTheSession) {
  struct Case {
    const char* what;
    std::function<std::string(const Json& first)> presented;  // given the sign-in, the token presented at last
  };
  std::vector<Case> cases = {
      {"after a minute",
       [&](const Json& s) {
         renew(s["refreshToken"]);
         b.clock().advance(61 * 1000);
         return s["refreshToken"].get<std::string>();
       }},
      {"older than the one just replaced",
       [&](const Json& s) {
         Json second = renew(s["refreshToken"]).json;
         renew(second["refreshToken"]);
         return s["refreshToken"].get<std::string>();
       }},
      {"after a logout",
       [&](const Json& s) {
         Json second = renew(s["refreshToken"]).json;
         api.post("/api/auth/logout", {{"refreshToken", second["refreshToken"]}});
         return s["refreshToken"].get<std::string>();
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Json session = signIn();
    Json other = signIn();  // another session of the same account
    std::string presented = k.presented(session);
    auto r = renew(presented);
    EXPECT_EQ(r.status, 401) << r.body;
    EXPECT_EQ(r.error(), "Session expirée — reconnectez-vous");
    EXPECT_FALSE(r.json.contains("accessToken"));
    // Nothing of that session renews any more; the other lives on.
    EXPECT_EQ(renew(presented).status, 401);
    EXPECT_TRUE(works(other));
    EXPECT_EQ(renew(other["refreshToken"]).status, 200);
  }
}

// The newest pair of a session renewed twice, the middle token presented again within the minute: the pair it was
// given, and the session lives on.
TEST_F(RenewalTest, TheTokenJustReplacedIsAnsweredAgainAfterEarlierRotations) {
  Json first = signIn();
  Json second = renew(first["refreshToken"]).json;
  Json third = renew(second["refreshToken"]).json;
  b.clock().advance(30 * 1000);
  auto again = renew(second["refreshToken"]);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json, third);
  EXPECT_TRUE(works(third));
}

// The pair given again is kept sealed: the database holds neither it nor the token that opens it.
TEST_F(RenewalTest, NoTokenIsStoredInTheClear) {
  Json session = signIn();
  Json renewed = renew(session["refreshToken"]).json;
  std::string stored;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((b.dir() + "/backend.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM auth_tokens", -1, &st, nullptr), SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int i = 0; i < sqlite3_column_count(st); ++i)
      if (auto* t = sqlite3_column_text(st, i)) stored += std::string(reinterpret_cast<const char*>(t)) + "|";
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_NE(stored.find("|"), std::string::npos);
  for (const Json& pair : {session, renewed})
    for (const char* field : {"accessToken", "refreshToken"})
      EXPECT_EQ(stored.find(pair[field].get<std::string>()), std::string::npos) << field;
}

}  // namespace

// Sign-in, PIN sign-in, operator sign-in, first-admin registration, refresh, logout, profile, credentials.
#include <httplib.h>

#include "domains/audit.hpp"
#include "domains/catalogue.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "rules/validation.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Only the hashes of these tokens are stored; the plain values exist only in the response.
struct TokenPair {
  std::string access, refresh;
};

// The TTLs are in seconds and the clock is in milliseconds. With now = 1,000,000 and
// accessTtlSeconds = 900, the access token expires at 1,900,000.
TokenPair issueTokens(Ctx& c, const std::string& sessionId) {
  TokenPair t{newToken(), newToken()};
  const auto& s = c.settings();
  c.db().exec("INSERT INTO auth_tokens (hash, session_id, kind, expires_at) VALUES (?, ?, 'ACCESS', ?)",
              {tokenHash(t.access), sessionId, c.now + s.accessTtlSeconds * 1000});
  c.db().exec("INSERT INTO auth_tokens (hash, session_id, kind, expires_at) VALUES (?, ?, 'REFRESH', ?)",
              {tokenHash(t.refresh), sessionId, c.now + s.refreshTtlSeconds * 1000});
  return t;
}

// Each sign-in opens a new session, so a user can hold several at once.
TokenPair newSession(Ctx& c, const std::string& userId) {
  std::string sid = newId("ses");
  c.db().exec("INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?, ?, ?)", {sid, userId, c.now});
  return issueTokens(c, sid);
}

// A user without an organisation asks orgSummary for the empty id.
Json loginResult(Ctx& c, const Row& user, const TokenPair& t) {
  return Json{{"accessToken", t.access},
              {"refreshToken", t.refresh},
              {"user", userJson(user)},
              {"organization", orgSummary(c.db(), user.os("org_id").value_or(""))}};
}

// Every sign-in path selects the same columns, so requireLive and userJson see the same row shape.
const char* kUserCols = "u.id, u.org_id, u.full_name, u.email, u.role, u.is_active, u.pin_key, u.password_hash";

// Checks that run once the secret is right: account and organisation state.
void requireLive(Ctx& c, const Row& user) {
  // These refusals call unauthorized directly, so they are not counted by the throttle.
  if (!user.b("is_active")) unauthorized(msg::kAccountDisabled);
  // Operators have a NULL org_id and skip the organisation check. A missing organisation row is
  // treated like a suspended one.
  if (!user.null("org_id")) {
    auto o = c.db().q1("SELECT is_active FROM organizations WHERE id = ?", {user.s("org_id")});
    if (!o || !o->b("is_active")) unauthorized(msg::kOrgSuspended);
  }
}

// Trimmed and lowercased, so "  Cafe " becomes "cafe". A blank value counts as no code given.
std::optional<std::string> orgCode(const Body& b) {
  auto code = b.optStr("organization", kNameMax);
  if (!code) return std::nullopt;
  std::string v = lower(trim(*code));
  if (v.empty()) return std::nullopt;
  return v;
}

// Refusals count per (organisation code or "-", e-mail, client address): a cashier's mistakes on a till
// never lock another account out of that till, nor that account out of another till.
Json passwordSignIn(Ctx& c, bool operatorsOnly) {
  Body b = c.body();
  std::string email = b.str("email", kNameMax);
  std::string password = b.str("password", kNameMax);
  std::string key = emailKey(email);
  auto code = operatorsOnly ? std::nullopt : orgCode(b);
  std::string tag = code.value_or("-");
  std::string byAccount = "mail|" + tag + "|" + key + "|" + c.clientAddr;
  auto& th = c.throttle();
  if (th.blocked(byAccount, c.now)) throttled();
  // The lines after each refuse use the looked-up row, so they rely on unauthorized not returning.
  auto refuse = [&](const char* text) {
    th.fail(byAccount, c.now);
    unauthorized(text);
  };

  std::optional<Row> user;
  std::string sel = std::string("SELECT ") + kUserCols + " FROM users u ";
  // Operators are matched only among accounts without an organisation. With a code, the match is
  // limited to that organisation. Without one, a single member account is used if there is exactly
  // one, and otherwise the operator account with that e-mail key.
  if (operatorsOnly) {
    user = c.db().q1(sel + "WHERE u.org_id IS NULL AND u.email_key = ?", {key});
  } else if (code) {
    auto o = c.db().q1("SELECT id FROM organizations WHERE slug = ?", {*code});
    if (!o) refuse(msg::kUnknownOrgCode);
    user = c.db().q1(sel + "WHERE u.org_id = ? AND u.email_key = ?", {o->s("id"), key});
  } else {
    auto rows = c.db().q(sel + "WHERE u.org_id IS NOT NULL AND u.email_key = ?", {key});
    // An e-mail shared by several organisations is a bad request, which is not counted as a failed
    // attempt.
    if (rows.size() > 1) bad(msg::kEmailInManyOrgs);
    if (rows.size() == 1) user = rows.front();
    else user = c.db().q1(sel + "WHERE u.org_id IS NULL AND u.email_key = ?", {key});
  }
  // The hash is checked with the database free: a slow hash never holds up a sale. An unknown
  // e-mail costs the same hash as a wrong password, so the answer time tells nothing.
  bool verified = false;
  c.unlocked([&] {
    if (user) verified = passwordVerify(user->s("password_hash"), password);
    else passwordVerifyDummy(password, c.settings().hashStrength);
  });
  // verified stays false when no user was found, so an unknown e-mail and a wrong password get the
  // same refusal.
  if (!verified) refuse(msg::kBadCredentials);
  // Account and organisation state are checked only after the password is right.
  requireLive(c, *user);
  th.clear(byAccount);
  return loginResult(c, *user, newSession(c, user->s("id")));
}

Json login(Ctx& c) { return passwordSignIn(c, false); }
Json superLogin(Ctx& c) { return passwordSignIn(c, true); }

// The PIN is read from the raw JSON. A missing or non-string value becomes "", which fails
// validPin and is counted as a failure. Without a code, the organisation is the only active one,
// and zero or several active organisations require a code. An unknown code is refused before the
// throttle and is not counted.
Json pinLogin(Ctx& c) {
  const Json& j = c.json;
  std::string pin = j.contains("pinCode") && j["pinCode"].is_string() ? trim(j["pinCode"].get<std::string>()) : "";
  Body b = c.body();
  auto code = orgCode(b);
  std::string orgId;
  if (code) {
    auto o = c.db().q1("SELECT id FROM organizations WHERE slug = ?", {*code});
    if (!o) unauthorized(msg::kUnknownOrgCode);
    orgId = o->s("id");
  } else {
    auto active = c.db().q("SELECT id FROM organizations WHERE is_active = 1");
    if (active.size() != 1) bad(msg::kPinOrgRequired);
    orgId = active.front().s("id");
  }
  // The count is kept per organisation and client address, not per account, because the PIN itself
  // picks the account.
  std::string byAddr = "pin|" + orgId + "|" + c.clientAddr;
  auto& th = c.throttle();
  if (th.blocked(byAddr, c.now)) throttled();
  std::optional<Row> user;
  if (validPin(pin))
    user = c.db().q1(std::string("SELECT ") + kUserCols + " FROM users u WHERE u.org_id = ? AND u.pin_key = ?",
                     {orgId, pinKey(c.secret(), orgId, pin)});
  if (!user) {
    th.fail(byAddr, c.now);
    unauthorized(msg::kBadPin);
  }
  requireLive(c, *user);
  th.clear(byAddr);
  return loginResult(c, *user, newSession(c, user->s("id")));
}

// Registration is open only while the workspace organisation exists, is active and has no ADMIN.
// The first admin closes it.
std::optional<std::string> bootstrapOrg(Ctx& c) {
  auto o = c.db().q1("SELECT id, is_active FROM organizations WHERE slug = ?", {c.settings().workspace});
  if (!o || !o->b("is_active")) return std::nullopt;
  if (c.db().q1("SELECT id FROM users WHERE org_id = ? AND role = 'ADMIN'", {o->s("id")})) return std::nullopt;
  return o->s("id");
}

Json bootstrapStatus(Ctx& c) { return Json{{"bootstrapEnabled", bootstrapOrg(c).has_value()}}; }

Json registerAdmin(Ctx& c) {
  auto orgId = bootstrapOrg(c);
  if (!orgId) forbidden(msg::kBootstrapClosed);
  std::string id = insertAccount(c, *orgId, "ADMIN", readAccount(c.body(), true));
  // The principal is set before audit so that the row records the new admin and the organisation.
  c.principal = Principal{id, "ADMIN", *orgId, ""};
  audit(c, "USER_CREATED", "User", id);
  TokenPair t = newSession(c, id);
  return Json{{"accessToken", t.access}, {"refreshToken", t.refresh}, {"user", userJson(*userRow(c.db(), id))}};
}

// The revoked_at IS NULL conditions keep the earliest revocation time of rows that were already
// ended.
void endSession(Ctx& c, const std::string& sessionId) {
  c.db().exec("UPDATE auth_tokens SET revoked_at = ? WHERE session_id = ? AND revoked_at IS NULL", {c.now, sessionId});
  c.db().exec("UPDATE auth_sessions SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", {c.now, sessionId});
}

// A renewal whose answer was lost is presented again with the token it replaced: within this time, while the pair
// it was given is still the session's last, it gets that pair again.
constexpr int64_t kReissueMs = 60 * 1000;

// The user of a session still allowed to renew it.
std::optional<Row> renewingUser(Ctx& c, const std::string& userId) {
  // Applies the same checks as requireLive, but returns nullopt instead of refusing, so refresh
  // answers every failure with the one session-expired message.
  auto user = userRow(c.db(), userId);
  if (!user || !user->b("is_active")) return std::nullopt;
  if (!user->null("org_id")) {
    auto o = c.db().q1("SELECT is_active FROM organizations WHERE id = ?", {user->s("org_id")});
    if (!o || !o->b("is_active")) return std::nullopt;
  }
  return user;
}

// The pair issued in place of this rotated token, when it is presented again soon enough and that pair has not been
// renewed or ended since.
std::optional<TokenPair> reissued(Ctx& c, const Row& t, const std::string& token) {
  // Replay needs a sealed pair and a successor, a live session, and a presentation within
  // kReissueMs of the rotation. Revoked at 100,000, the token passes at 150,000 (50,000 ≤ 60,000)
  // and fails at 170,000.
  if (t.null("reissue") || t.null("replaced_by") || !t.null("session_revoked_at")) return std::nullopt;
  if (c.now - t.i("revoked_at") > kReissueMs) return std::nullopt;
  auto next = c.db().q1("SELECT revoked_at, expires_at FROM auth_tokens WHERE hash = ? AND kind = 'REFRESH'",
                        {t.s("replaced_by")});
  // Once the successor has itself been rotated, revoked or let expire, the old token can no longer
  // get the pair.
  if (!next || !next->null("revoked_at") || next->i("expires_at") <= c.now) return std::nullopt;
  // The pair is sealed with the presented token, so only the holder of that token can open it.
  auto opened = openForToken(c.secret(), token, t.s("reissue"));
  if (!opened) return std::nullopt;
  // Parsing with exceptions off gives a discarded value on bad input, which the object check then
  // refuses.
  Json pair = Json::parse(*opened, nullptr, false);
  if (!pair.is_object() || !pair["access"].is_string() || !pair["refresh"].is_string()) return std::nullopt;
  // The opened refresh token must hash to replaced_by, which ties the pair to this exact rotation.
  if (tokenHash(pair["refresh"].get<std::string>()) != t.s("replaced_by")) return std::nullopt;
  return TokenPair{pair["access"].get<std::string>(), pair["refresh"].get<std::string>()};
}

Json refresh(Ctx& c) {
  const Json& j = c.json;
  if (!j.contains("refreshToken") || !j["refreshToken"].is_string()) unauthorized(msg::kSessionExpired);
  std::string token = j["refreshToken"].get<std::string>();
  std::string hash = tokenHash(token);
  auto t = c.db().q1(
      "SELECT t.session_id, t.revoked_at, t.expires_at, t.replaced_by, t.reissue, s.user_id, "
      "s.revoked_at AS session_revoked_at FROM auth_tokens t "
      "JOIN auth_sessions s ON s.id = t.session_id WHERE t.hash = ? AND t.kind = 'REFRESH'",
      {hash});
  if (!t) unauthorized(msg::kSessionExpired);
  // A revoked token is either a replay within the window or a reuse that ends the session.
  if (!t->null("revoked_at")) {
    // Presented again after a lost answer: the same pair, nothing rotated again.
    if (auto pair = reissued(c, *t, token)) {
      auto user = renewingUser(c, t->s("user_id"));
      if (!user) unauthorized(msg::kSessionExpired);
      return loginResult(c, *user, *pair);
    }
    // Otherwise a refresh token is good for one rotation: seen again, it has leaked, and the whole session ends. The
    // refusal rolls the request back, so the ending is committed before it.
    endSession(c, t->s("session_id"));
    c.db().script("COMMIT");
    // A new transaction is opened at once, so the request keeps an open transaction for its
    // rollback.
    c.db().script("BEGIN IMMEDIATE");
    unauthorized(msg::kSessionExpired);
  }
  // Checked only for unrevoked tokens. An expired token or an ended session is refused without
  // ending anything.
  if (t->i("expires_at") <= c.now || !t->null("session_revoked_at")) unauthorized(msg::kSessionExpired);
  auto user = renewingUser(c, t->s("user_id"));
  if (!user) unauthorized(msg::kSessionExpired);
  // Rotation marks the old token revoked, points it at the new refresh hash and stores the sealed
  // pair for a possible replay.
  TokenPair pair = issueTokens(c, t->s("session_id"));
  std::string sealed = sealForToken(c.secret(), token, Json{{"access", pair.access}, {"refresh", pair.refresh}}.dump());
  c.db().exec("UPDATE auth_tokens SET revoked_at = ?, replaced_by = ?, reissue = ? WHERE hash = ?",
              {c.now, tokenHash(pair.refresh), sealed, hash});
  // The token this one replaced can no longer be answered again: its seal goes.
  c.db().exec("UPDATE auth_tokens SET reissue = NULL WHERE replaced_by = ?", {hash});
  return loginResult(c, *user, pair);
}

// Unknown or missing tokens are ignored, and the answer is always an empty object. The lookup does
// not filter on kind, so an access token also ends its session.
Json logout(Ctx& c) {
  const Json& j = c.json;
  if (j.contains("refreshToken") && j["refreshToken"].is_string()) {
    auto t = c.db().q1("SELECT session_id FROM auth_tokens WHERE hash = ?", {tokenHash(j["refreshToken"].get<std::string>())});
    if (t) endSession(c, t->s("session_id"));
  }
  return Json::object();
}

Json health(Ctx& c) { return Json{{"status", "ok"}, {"timestamp", isoFormat(c.now)}}; }

Json profile(Ctx& c) {
  auto u = userRow(c.db(), c.who().userId);
  if (!u) unauthorized(msg::kSessionExpired);
  return Json{{"user", userJson(*u)}};
}

// The current password is required even when only the PIN changes. Blank new values count as
// absent, and at least one must remain. Both can change in one call.
Json credentials(Ctx& c) {
  Body b = c.body();
  auto current = b.optStr("currentPassword", kNameMax);
  if (!current || trim(*current).empty()) bad(msg::kCurrentPasswordRequired);
  auto u = userRow(c.db(), c.who().userId);
  if (!u) unauthorized(msg::kSessionExpired);
  if (!passwordVerify(u->s("password_hash"), *current)) bad(msg::kCurrentPasswordWrong);
  auto newPassword = b.optStr("newPassword", kNameMax);
  if (newPassword && trim(*newPassword).empty()) newPassword.reset();
  auto newPin = b.optStr("newPinCode", 20);
  if (newPin) newPin = trim(*newPin);
  if (newPin && newPin->empty()) newPin.reset();
  if (!newPassword && !newPin) bad(msg::kNothingToChange);
  if (newPassword && !strongPassword(*newPassword)) bad(msg::kWeakPassword);
  std::string orgId = u->os("org_id").value_or("");
  std::string key;
  if (newPin) {
    // Operators have no organisation to scope a PIN key, so they cannot set a PIN.
    if (orgId.empty()) bad(msg::kOperatorNoPin);
    if (!validPin(*newPin)) bad(msg::kPinFormat);
    key = pinKey(c.secret(), orgId, *newPin);
    // A PIN must be unique within the organisation, not counting the user's own PIN.
    if (c.db().q1("SELECT id FROM users WHERE org_id = ? AND pin_key = ? AND id <> ?", {orgId, key, u->s("id")}))
      conflict(msg::kPinTaken);
  }
  if (newPassword)
    c.db().exec("UPDATE users SET password_hash = ? WHERE id = ?",
                {passwordHash(*newPassword, c.settings().hashStrength), u->s("id")});
  if (newPin) c.db().exec("UPDATE users SET pin_key = ? WHERE id = ?", {key, u->s("id")});
  return Json{{"user", userJson(*userRow(c.db(), u->s("id")))}};
}

// With no workspace organisation, the public menu is an empty list.
Json publicMenu(Ctx& c) {
  auto o = c.db().q1("SELECT id FROM organizations WHERE slug = ?", {c.settings().workspace});
  if (!o) return Json::array();
  return buildMenu(c.db(), o->s("id"), MenuView::Public, "");
}

}  // namespace

std::vector<RouteSpec> authRoutes() {
  return {
      {Method::Get, "/health", Access::Public, Env::Body, health},
      {Method::Get, "/public/bootstrap-status", Access::Public, Env::Result, bootstrapStatus},
      {Method::Get, "/public/menu", Access::Public, Env::Result, publicMenu},
      {Method::Post, "/auth/login", Access::Credentials, Env::Body, login, msg::kDiskFullSignIn},
      {Method::Post, "/auth/pin-login", Access::Credentials, Env::Body, pinLogin, msg::kDiskFullSignIn},
      {Method::Post, "/super/auth/login", Access::Credentials, Env::Body, superLogin, msg::kDiskFullSignIn},
      {Method::Post, "/auth/register", Access::Credentials, Env::Body, registerAdmin},
      {Method::Post, "/auth/refresh", Access::Credentials, Env::Body, refresh, msg::kDiskFullSignIn},
      {Method::Post, "/auth/logout", Access::Credentials, Env::Body, logout},
      {Method::Get, "/auth/profile", Access::Any, Env::Result, profile},
      {Method::Patch, "/auth/credentials", Access::Any, Env::Body, credentials},
  };
}

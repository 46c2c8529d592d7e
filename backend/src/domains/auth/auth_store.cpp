/*
 * Updates the auth tables on behalf of other domains: ending all of a user's sessions with their
 * tokens, and moving the expiry of access tokens.
 */
#include "domains/auth/auth_store.hpp"

// Tokens are revoked before their sessions. Only rows still open are touched, so earlier
// revocation times are kept.
void revokeUserSessions(Db& db, const std::string& userId, Instant now) {
  db.exec(
      "UPDATE auth_tokens SET revoked_at = ? WHERE revoked_at IS NULL AND session_id IN "
      "(SELECT id FROM auth_sessions WHERE user_id = ?)",
      {now, userId});
  db.exec("UPDATE auth_sessions SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {now, userId});
}

// With no key, every access token of every account is moved. Refresh tokens are never changed. A
// key shared by accounts in several organisations affects all of them.
void expireAccessTokens(Db& db, const std::optional<std::string>& emailKey, Instant at) {
  if (emailKey) {
    db.exec(
        "UPDATE auth_tokens SET expires_at = ? WHERE kind = 'ACCESS' AND session_id IN (SELECT s.id FROM "
        "auth_sessions s JOIN users u ON u.id = s.user_id WHERE u.email_key = ?)",
        {at, *emailKey});
  } else {
    db.exec("UPDATE auth_tokens SET expires_at = ? WHERE kind = 'ACCESS'", {at});
  }
}

// The auth domain's tables (auth_sessions, auth_tokens): what other domains ask of them.
#pragma once
#include <optional>
#include <string>

#include "server/clock.hpp"
#include "store/db.hpp"

// Ends every session of the user and every token in them.
void revokeUserSessions(Db& db, const std::string& userId, Instant now);
// Moves the expiry of the access tokens of one account (by e-mail key), or of everybody, to `at`.
void expireAccessTokens(Db& db, const std::optional<std::string>& emailKey, Instant at);

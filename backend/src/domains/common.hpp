// Helpers shared by several domains: user and organisation shapes, features, Config, PIN keys.
#pragma once
#include <string>
#include <vector>

#include "server/context.hpp"

inline constexpr const char* kPinMarker = "••••";

const std::vector<std::string>& featureKeys();
Json featuresJson(const std::string& stored);  // the 8 keys in order, missing ones false
std::string pinKey(const std::string& secret, const std::string& orgId, const std::string& pin);
// Columns: id, full_name, email, role, is_active, pin_key.
Json userJson(const Row& r);
std::optional<Row> userRow(Db& db, const std::string& userId);
Json orgSummary(Db& db, const std::string& orgId);  // {id, name, slug, features} or null
Json defaultBranding(const std::string& name);
Json configJson(Db& db, const std::string& orgId);
// Reads a value of the Config document (stored value, else the default).
Json configValue(Db& db, const std::string& orgId, const std::string& key);
std::string emailKey(const std::string& email);

struct AccountInput {
  std::string fullName, email, password;
  std::optional<std::string> pin;
};
// Reads fullName, email (trimmed), password and, when asked, an optional pinCode, with their checks (400).
AccountInput readAccount(const Body& b, bool withPin);
// Inserts the account once e-mail and PIN are known to be free in the organisation (409 otherwise).
std::string insertAccount(Ctx& c, const std::string& orgId, const std::string& role, const AccountInput& a);
Json parseStored(const std::string& text, Json fallback);

/*
 * Shared helpers for user and organisation records, feature flags, the Config document and account
 * creation. Stored JSON text columns (features, config, branding) are parsed leniently and laid
 * over fixed defaults, so readers get every known key even when a column is empty or malformed.
 * Account creation is two calls: readAccount validates the body (400), then insertAccount checks
 * that e-mail and PIN are free in the organisation (409) and inserts. A PIN is stored only as a
 * keyed digest bound to its organisation, and userJson exposes only a marker for it.
 */
#include "domains/common.hpp"

#include "rules/validation.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

// The list is built once on first call, and its order is the order of the keys in featuresJson's
// output.
const std::vector<std::string>& featureKeys() {
  static const std::vector<std::string> keys = {"pos",       "orders", "stock",    "loyalty",
                                                "dashboard", "shifts", "billiard", "whatsapp"};
  return keys;
}

// Any parse failure, including empty text, returns the fallback instead of throwing, so a corrupt
// column reads as its defaults.
Json parseStored(const std::string& text, Json fallback) {
  try {
    return Json::parse(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

// Only a real boolean true enables a feature: stored {"pos":true,"orders":"yes"} gives pos true,
// orders false and the other six false. Stored keys outside featureKeys are dropped.
Json featuresJson(const std::string& stored) {
  Json src = parseStored(stored, Json::object());
  Json out = Json::object();
  for (const auto& k : featureKeys()) out[k] = src.contains(k) && src[k].is_boolean() && src[k].get<bool>();
  return out;
}

// The organisation id is part of the digested text, so the same PIN in two organisations gives two
// different keys. insertAccount relies on this to check PIN uniqueness per organisation.
std::string pinKey(const std::string& secret, const std::string& orgId, const std::string& pin) {
  return keyedDigest(secret, orgId + ":" + pin);
}

// The PIN digest is never returned; a user with any stored pin_key gets the fixed marker, and one
// without has no pinCode field at all.
Json userJson(const Row& r) {
  Json u = {{"id", r.s("id")},       {"fullName", r.s("full_name")}, {"email", r.s("email")},
            {"role", r.s("role")},   {"isActive", r.b("is_active")}};
  if (!r.null("pin_key")) u["pinCode"] = kPinMarker;
  return u;
}

std::optional<Row> userRow(Db& db, const std::string& userId) {
  return db.q1("SELECT id, org_id, full_name, email, role, is_active, pin_key, password_hash FROM users WHERE id = ?",
               {userId});
}

Json orgSummary(Db& db, const std::string& orgId) {
  // An empty id (no organisation) answers null without querying.
  if (orgId.empty()) return nullptr;
  auto o = db.q1("SELECT id, name, slug, features FROM organizations WHERE id = ?", {orgId});
  if (!o) return nullptr;
  return Json{{"id", o->s("id")}, {"name", o->s("name")}, {"slug", o->s("slug")}, {"features", featuresJson(o->s("features"))}};
}

Json defaultBranding(const std::string& name) {
  return Json{{"restaurantName", name},
              {"publicMenuTitle", "Notre carte"},
              {"brandPrimaryColor", "#A33B20"},
              {"brandAccentColor", "#F5D7A1"},
              {"currency", "MGA"}};
}

// These keys are exactly the set configJson returns, apart from defaultStoreId.
static const Json& configDefaults() {
  static const Json d = {{"restaurantName", ""},
                         {"rewardThreshold", 10},
                         {"whatsappTemplate", ""},
                         {"purchaseTemplate", ""},
                         {"rewardTemplate", ""},
                         {"whatsappDailyLimit", 20},
                         {"rewardLabel", ""},
                         {"qrInstructions", ""},
                         {"brandPrimaryColor", "#A33B20"},
                         {"brandAccentColor", "#F5D7A1"},
                         {"cardBackgroundImageUrl", ""},
                         {"logoUrl", ""},
                         {"siteBackgroundUrl", ""},
                         {"monthlyReminderEnabled", false},
                         {"monthlyReminderTemplate", ""},
                         {"krvWhatsappNumber", ""},
                         {"loyaltyAutoEnabled", false},
                         {"deliveryFee", 0},
                         {"minimumDeliveryAmount", 0},
                         {"tableGraceMinutes", 10},
                         {"tableMinimumMinutes", 30},
                         {"tableLongSessionThreshold", 30000},
                         {"tableLongSessionDurationMinutes", 120}};
  return d;
}

// These three keys are read from the branding column; every other default is read from config.
static bool isBrandingKey(const std::string& k) {
  return k == "restaurantName" || k == "brandPrimaryColor" || k == "brandAccentColor";
}

// For each default key, the stored value wins unless it is absent or null. With config
// {"rewardThreshold":5,"deliveryFee":null}, rewardThreshold is 5 and deliveryFee 0. Stored keys
// without a default are dropped, and an unknown organisation gets all defaults.
Json configJson(Db& db, const std::string& orgId) {
  auto o = db.q1("SELECT config, branding FROM organizations WHERE id = ?", {orgId});
  Json stored = o ? parseStored(o->s("config"), Json::object()) : Json::object();
  Json branding = o ? parseStored(o->s("branding"), Json::object()) : Json::object();
  Json out = Json::object();
  for (const auto& [k, def] : configDefaults().items()) {
    const Json& src = isBrandingKey(k) ? branding : stored;
    out[k] = src.contains(k) && !src[k].is_null() ? src[k] : def;
  }
  // defaultStoreId has no default: it appears only when a string is stored.
  if (stored.contains("defaultStoreId") && stored["defaultStoreId"].is_string())
    out["defaultStoreId"] = stored["defaultStoreId"];
  return out;
}

Json configValue(Db& db, const std::string& orgId, const std::string& key) {
  Json c = configJson(db, orgId);
  // Any key outside the defaults and defaultStoreId gives null.
  return c.contains(key) ? c[key] : Json(nullptr);
}

std::string emailKey(const std::string& email) { return lower(trim(email)); }

// Checks run in field order, so the first bad field decides the 400 message.
AccountInput readAccount(const Body& b, bool withPin) {
  AccountInput a;
  a.fullName = b.text("fullName", kNameMax, msg::kNameRequired);
  a.email = trim(b.str("email", kNameMax));
  if (!validEmail(a.email)) bad(msg::kInvalidEmail);
  a.password = b.str("password", kNameMax);
  if (!strongPassword(a.password)) bad(msg::kWeakPassword);
  if (withPin) {
    a.pin = b.optStr("pinCode", 20);
    if (a.pin) a.pin = trim(*a.pin);
    // A PIN of only spaces is treated as no PIN rather than failing the format check.
    if (a.pin && a.pin->empty()) a.pin.reset();
    if (a.pin && !validPin(*a.pin)) bad(msg::kPinFormat);
  }
  return a;
}

// The e-mail is checked before the PIN, so a request with both taken gets the e-mail conflict. The
// account is created active, with the password hashed at the configured strength and a null
// pin_key when no PIN was given.
std::string insertAccount(Ctx& c, const std::string& orgId, const std::string& role, const AccountInput& a) {
  if (c.db().q1("SELECT id FROM users WHERE org_id = ? AND email_key = ?", {orgId, emailKey(a.email)}))
    conflict(msg::kEmailTaken);
  std::optional<std::string> key;
  if (a.pin) {
    key = pinKey(c.secret(), orgId, *a.pin);
    if (c.db().q1("SELECT id FROM users WHERE org_id = ? AND pin_key = ?", {orgId, *key})) conflict(msg::kPinTaken);
  }
  std::string id = newId("usr");
  c.db().exec(
      "INSERT INTO users (id, org_id, full_name, email, email_key, role, is_active, password_hash, pin_key, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)",
      {id, orgId, a.fullName, a.email, emailKey(a.email), role, passwordHash(a.password, c.settings().hashStrength), key,
       c.now});
  return id;
}

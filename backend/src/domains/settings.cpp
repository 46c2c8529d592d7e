// The organisation's Config record and its organisation-level hours and closed days.
#include <set>

#include "domains/audit.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/hours.hpp"
#include "domains/idempotency.hpp"
#include "rules/validation.hpp"
#include "server/messages.hpp"

namespace {

Json getConfig(Ctx& c) { return configJson(c.db(), c.org()); }

// Each known key present in the body is checked against its group and gathered into changes;
// unknown keys are ignored. Nothing is written until every key has passed, so one bad value leaves
// the stored record untouched.
Json patchConfig(Ctx& c) {
  static const std::set<std::string> texts = {"restaurantName", "whatsappTemplate", "purchaseTemplate",
                                              "rewardTemplate", "rewardLabel", "qrInstructions",
                                              "cardBackgroundImageUrl", "logoUrl", "siteBackgroundUrl",
                                              "monthlyReminderTemplate", "krvWhatsappNumber"};
  static const std::set<std::string> templates = {"whatsappTemplate", "purchaseTemplate", "rewardTemplate",
                                                  "monthlyReminderTemplate"};
  static const std::set<std::string> flags = {"monthlyReminderEnabled", "loyaltyAutoEnabled"};
  static const std::set<std::string> amounts = {"deliveryFee", "minimumDeliveryAmount"};
  static const std::set<std::string> minutes = {"tableGraceMinutes", "tableMinimumMinutes",
                                                "tableLongSessionThreshold", "tableLongSessionDurationMinutes"};
  Body b = c.body();
  Json changes = Json::object();
  for (const auto& [k, v] : c.json.items()) {
    if (texts.count(k)) {
      if (!v.is_string()) Body::wrongType(k, "texte");
      // Length cap by key: restaurantName takes kNameMax, the four message templates kNoteMax,
      // every other text kTextMax.
      size_t max = k == "restaurantName" ? kNameMax : templates.count(k) ? kNoteMax : kTextMax;
      changes[k] = b.str(k, max);
    } else if (flags.count(k)) {
      if (!v.is_boolean()) Body::wrongType(k, "booléen");
      changes[k] = v;
    } else if (amounts.count(k)) {
      if (!v.is_null() && !v.is_number()) Body::wrongType(k, "nombre");
      auto d = b.numMsg(k, ("Valeur invalide pour " + k).c_str(), 0, true);
      changes[k] = money(*d);
    } else if (minutes.count(k)) {
      if (!v.is_null() && !v.is_number()) Body::wrongType(k, "entier");
      // Unlike the amounts, minute settings refuse null, then take an integer between 0 and
      // 1000000000.
      if (v.is_null()) Body::invalid(k);
      changes[k] = b.intg(k, 0, 1000000000);
    } else if (k == "rewardThreshold") {
      if (!v.is_null() && !v.is_number()) Body::wrongType(k, "entier");
      // Whole numbers only, from 1 to 1000000; e.g. 10 is stored as the integer 10, while 10.5 or
      // 0 is refused with kRewardThreshold.
      if (!isIntegral(v) || v.get<double>() < 1 || v.get<double>() > 1000000) bad(msg::kRewardThreshold);
      changes[k] = static_cast<int64_t>(v.get<double>());
    } else if (k == "whatsappDailyLimit") {
      if (!v.is_null() && !v.is_number()) Body::wrongType(k, "entier");
      // Same whole-number rule, with a range of 1 to 30.
      if (!isIntegral(v) || v.get<double>() < 1 || v.get<double>() > 30) bad(msg::kWhatsappLimit);
      changes[k] = static_cast<int64_t>(v.get<double>());
    } else if (k == "brandPrimaryColor" || k == "brandAccentColor") {
      if (!v.is_string() || !validColour(v.get<std::string>())) bad(msg::kColour);
      changes[k] = v;
    }
  }
  // The caller's organisation row must exist, since o is dereferenced unchecked; both JSON columns
  // are parsed with an empty object as fallback.
  auto o = c.db().q1("SELECT config, branding FROM organizations WHERE id = ?", {c.org()});
  Json config = parseStored(o->s("config"), Json::object());
  Json branding = parseStored(o->s("branding"), Json::object());
  for (const auto& [k, v] : changes.items()) {
    // restaurantName and the two brand colours go to branding, every other key to config; each
    // column is then rewritten whole in one UPDATE.
    if (k == "restaurantName" || k == "brandPrimaryColor" || k == "brandAccentColor") branding[k] = v;
    else config[k] = v;
  }
  c.db().exec("UPDATE organizations SET config = ?, branding = ? WHERE id = ?", {config.dump(), branding.dump(), c.org()});
  audit(c, "CONFIG_UPDATED", "Config", c.org());
  // Answers the record rebuilt from storage, not the request.
  return configJson(c.db(), c.org());
}

// Always yields exactly hours and closedDates, each an array: missing or malformed values become
// empty, and any other stored key is left out, so a later save drops it.
Json orgHours(Ctx& c) {
  auto o = c.db().q1("SELECT org_hours FROM organizations WHERE id = ?", {c.org()});
  Json h = parseStored(o->s("org_hours"), Json::object());
  if (!h.contains("hours") || !h["hours"].is_array()) h["hours"] = Json::array();
  if (!h.contains("closedDates") || !h["closedDates"].is_array()) h["closedDates"] = Json::array();
  return Json{{"hours", h["hours"]}, {"closedDates", h["closedDates"]}};
}

void saveOrgHours(Ctx& c, const Json& h) {
  c.db().exec("UPDATE organizations SET org_hours = ? WHERE id = ?", {h.dump(), c.org()});
}

Json getHours(Ctx& c) { return orgHours(c); }

// Replaces the weekly hours only; the closed dates read back here are saved unchanged.
Json putHours(Ctx& c) {
  Json week = readWeek(c.body());
  Json h = orgHours(c);
  h["hours"] = week;
  saveOrgHours(c, h);
  return h;
}

// A closed date uses its date string as its id, so one entry per date is kept and a repeat is a
// conflict. The list stays sorted by date string.
Json addClosedDate(Ctx& c) {
  Body b = c.body();
  std::string date = readCalendarDate(b, "date");
  std::string reason = b.optStr("reason", kTextMax).value_or("");
  Json h = orgHours(c);
  for (const auto& d : h["closedDates"])
    if (d.value("date", "") == date) conflict(msg::kClosedDateTaken);
  Json entry = {{"id", date}, {"date", date}, {"reason", reason}};
  h["closedDates"].push_back(entry);
  std::sort(h["closedDates"].begin(), h["closedDates"].end(),
            [](const Json& a, const Json& z) { return a.value("date", "") < z.value("date", ""); });
  saveOrgHours(c, h);
  return entry;
}

// Matched on id, which addClosedDate sets to the date; an id with no entry answers 404.
Json removeClosedDate(Ctx& c) {
  Json h = orgHours(c);
  Json kept = Json::array();
  bool found = false;
  for (const auto& d : h["closedDates"]) {
    if (d.value("id", "") == c.param("id")) found = true;
    else kept.push_back(d);
  }
  if (!found) notFound("Jour fermé");
  h["closedDates"] = kept;
  saveOrgHours(c, h);
  return nullptr;
}

}  // namespace

// Reads need Access::Member and every write Access::Admin.
std::vector<RouteSpec> settingsRoutes() {
  return {
      {Method::Get, "/config", Access::Member, Env::Result, getConfig},
      {Method::Patch, "/config", Access::Admin, Env::Result, patchConfig},
      {Method::Get, "/settings/hours", Access::Member, Env::Data, getHours},
      {Method::Put, "/settings/hours", Access::Admin, Env::Data, putHours},
      {Method::Post, "/settings/closed-dates", Access::Admin, Env::Result, keyed<addClosedDate>},
      {Method::Delete, "/settings/closed-dates/{id}", Access::Admin, Env::Result, removeClosedDate},
  };
}

// The platform operator's console: organisations, feature switches, administrators.
#include "domains/auth/auth_store.hpp"
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/stores.hpp"
#include "rules/validation.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

struct FeatureText {
  const char* key;
  const char* label;
  const char* description;
};

// The one list of feature keys: features() publishes it, readFeatures accepts only its keys, and
// createOrg starts every key false. An entry added here is known to all three.
const FeatureText kFeatures[] = {
    {"pos", "Caisse", "Encaissement au comptoir : menu, panier et paiement."},
    {"orders", "Commandes", "Liste des commandes de la caisse et du site, suivi cuisine et encaissement différé."},
    {"stock", "Stock", "Ingrédients, recettes, niveaux de stock et liste de courses."},
    {"loyalty", "Fidélité", "Cartes de fidélité à tampons et récompenses."},
    {"dashboard", "Tableau de bord", "Chiffre d'affaires et ventes par période."},
    {"shifts", "Périodes de travail", "Historique des ouvertures et fermetures de caisse."},
    {"billiard", "Billard", "Tables, sessions chronométrées, file d'attente et réservations."},
    {"whatsapp", "WhatsApp", "Messages WhatsApp aux clients et liaison du numéro."},
};

Json features(Ctx&) {
  Json out = Json::array();
  // Answered in the array's order; the request context is not used.
  for (const auto& f : kFeatures) out.push_back(Json{{"key", f.key}, {"label", f.label}, {"description", f.description}});
  return out;
}

Json adminJson(const Row& r) {
  return Json{{"id", r.s("id")}, {"fullName", r.s("full_name")}, {"email", r.s("email")}, {"isActive", r.b("is_active")}};
}

Json orgJson(Db& db, const Row& o, bool detail) {
  std::string id = o.s("id");
  // Three COUNT statements per organisation, run for every row of listOrgs. The detail view adds a
  // fourth, for customers.
  Json counts = {{"stores", db.scalar("SELECT COUNT(*) FROM stores WHERE org_id = ?", {id})},
                 {"users", db.scalar("SELECT COUNT(*) FROM users WHERE org_id = ?", {id})},
                 {"orders", db.scalar("SELECT COUNT(*) FROM orders WHERE org_id = ?", {id})}};
  if (detail) counts["customers"] = db.scalar("SELECT COUNT(*) FROM customers WHERE org_id = ?", {id});
  // customDomain is written as JSON null, not left out, when unset.
  Json out = {{"id", id},
              {"name", o.s("name")},
              {"slug", o.s("slug")},
              {"customDomain", o.null("custom_domain") ? Json(nullptr) : Json(o.s("custom_domain"))},
              {"isActive", o.b("is_active")},
              {"features", featuresJson(o.s("features"))},
              {"counts", counts}};
  if (detail) {
    // Branding starts from the defaults for the name. A stored value replaces a default only when
    // its key is among the defaults and the value is a string, so extra stored keys and non-string
    // values are dropped.
    Json stored = parseStored(o.s("branding"), Json::object());
    Json branding = defaultBranding(o.s("name"));
    for (auto& [k, v] : branding.items())
      if (stored.contains(k) && stored[k].is_string()) v = stored[k];
    out["branding"] = branding;
    Json admins = Json::array();
    // Only ADMIN users of the organisation, oldest first, with rowid breaking equal timestamps.
    for (auto& a : db.q("SELECT * FROM users WHERE org_id = ? AND role = 'ADMIN' ORDER BY created_at, rowid", {id}))
      admins.push_back(adminJson(a));
    out["admins"] = admins;
  }
  return out;
}

Row requireOrg(Ctx& c) {
  // Looked up by the route's id parameter across every organisation; a missing one is a 404.
  auto o = c.db().q1("SELECT * FROM organizations WHERE id = ?", {c.param("id")});
  if (!o) notFound("Organisation");
  return *o;
}

Json listOrgs(Ctx& c) {
  Json out = Json::array();
  for (auto& o : c.db().q("SELECT * FROM organizations ORDER BY created_at, rowid")) out.push_back(orgJson(c.db(), o, false));
  return out;
}

Json getOrg(Ctx& c) { return orgJson(c.db(), requireOrg(c), true); }

// Reads a features object: known keys with boolean values, merged over `base`.
Json readFeatures(const Body& b, Json base) {
  const Json& f = b.object("features");
  // Each key must be a kFeatures key and each value a boolean, and keys not sent keep their value
  // from base. Example: base {pos:false, stock:true} with {"pos": true} gives {pos:true,
  // stock:true}.
  for (const auto& [k, v] : f.items()) {
    bool known = false;
    for (const auto& kf : kFeatures) known = known || k == kf.key;
    if (!known) bad(std::string(msg::kUnknownFeature) + k);
    if (!v.is_boolean()) Body::wrongType("features." + k, "booléen");
    base[k] = v;
  }
  return base;
}

Json createOrg(Ctx& c) {
  Body b = c.body();
  std::string name = b.text("name", kNameMax, msg::kNameRequired);
  std::string slug = b.str("slug", kNameMax);
  if (!validSlug(slug)) bad(msg::kSlugInvalid);
  Json feats = Json::object();
  for (const auto& f : kFeatures) feats[f.key] = false;
  // Every known feature starts off, so a body without features gives an organisation with all of
  // them false.
  feats = readFeatures(b, feats);
  AccountInput admin = readAccount(Body(b.object("admin")), false);
  auto storeName = b.optStr("storeName", kNameMax);
  // A missing or blank storeName falls back to the organisation's name.
  std::string sName = storeName && !trim(*storeName).empty() ? trim(*storeName) : name;
  if (c.db().q1("SELECT id FROM organizations WHERE slug = ?", {slug})) conflict(msg::kSlugTaken);
  std::string orgId = newId("org"), storeId = newId("sto");
  // The organisation row is inserted before its store and account, which both name its id.
  // defaultStoreId points at the store created right after.
  Json config = {{"defaultStoreId", storeId}};
  c.db().exec(
      "INSERT INTO organizations (id, name, slug, is_active, features, branding, config, whatsapp_state, created_at) "
      "VALUES (?, ?, ?, 1, ?, ?, ?, 'disconnected', ?)",
      {orgId, name, slug, feats.dump(), defaultBranding(name).dump(), config.dump(), c.now});
  insertStore(c.db(), storeId, orgId, sName, std::nullopt, std::nullopt, std::nullopt, c.now);
  insertAccount(c, orgId, "ADMIN", admin);
  return orgJson(c.db(), *c.db().q1("SELECT * FROM organizations WHERE id = ?", {orgId}), true);
}

Json patchOrg(Ctx& c) {
  Row o = requireOrg(c);
  std::string id = o.s("id");
  Body b = c.body();
  // The slug is fixed once created, and sending it at all is refused.
  if (b.has("slug")) bad(msg::kSlugFixed);
  std::string name = o.s("name");
  if (b.has("name")) name = b.text("name", kNameMax, msg::kNameRequired);
  std::optional<std::string> domain = o.os("custom_domain");
  if (b.has("customDomain")) {
    // customDomain null clears the domain. A string is trimmed and lowercased before validation
    // and before the uniqueness check against other organisations, so case variants of a taken
    // domain clash.
    if (b.isNull("customDomain")) {
      domain.reset();
    } else {
      std::string d = lower(trim(b.str("customDomain", 253)));
      if (!validDomain(d)) bad(msg::kDomainInvalid);
      if (c.db().q1("SELECT id FROM organizations WHERE custom_domain = ? AND id <> ?", {d, id})) conflict(msg::kDomainTaken);
      domain = d;
    }
  }
  Json branding = parseStored(o.s("branding"), Json::object());
  // A branding object replaces the stored one whole, not key by key. Every field is read again,
  // and both colours must pass validColour within 7 characters.
  if (b.has("branding")) {
    Body br(b.object("branding"));
    Json nb = Json::object();
    nb["restaurantName"] = br.text("restaurantName", kNameMax, msg::kNameRequired);
    nb["publicMenuTitle"] = br.str("publicMenuTitle", kNameMax);
    for (const char* k : {"brandPrimaryColor", "brandAccentColor"}) {
      std::string v = br.str(k, 7);
      if (!validColour(v)) bad(msg::kColour);
      nb[k] = v;
    }
    nb["currency"] = br.str("currency", 10);
    branding = nb;
  }
  Json feats = parseStored(o.s("features"), Json::object());
  // Features, unlike branding, are merged over the stored ones.
  if (b.has("features")) feats = readFeatures(b, feats);
  bool active = b.optBool("isActive").value_or(o.b("is_active"));
  c.db().exec("UPDATE organizations SET name = ?, custom_domain = ?, branding = ?, features = ?, is_active = ? WHERE id = ?",
              {name, domain, branding.dump(), feats.dump(), active, id});
  // Sessions of every user of the organisation are revoked whenever the resulting flag is false,
  // including a patch that leaves an inactive organisation inactive.
  if (!active)
    for (auto& u : c.db().q("SELECT id FROM users WHERE org_id = ?", {id})) revokeUserSessions(c.db(), u.s("id"), c.now);
  return orgJson(c.db(), *c.db().q1("SELECT * FROM organizations WHERE id = ?", {id}), true);
}

Json addAdmin(Ctx& c) {
  Row o = requireOrg(c);
  // The new administrator is read back by id so the answer has its stored shape.
  std::string uid = insertAccount(c, o.s("id"), "ADMIN", readAccount(c.body(), false));
  return adminJson(*c.db().q1("SELECT * FROM users WHERE id = ?", {uid}));
}

Json resetPassword(Ctx& c) {
  Row o = requireOrg(c);
  // Only an ADMIN of this organisation can be reset; any other user id is a 404.
  auto u = c.db().q1("SELECT * FROM users WHERE id = ? AND org_id = ? AND role = 'ADMIN'", {c.param("adminId"), o.s("id")});
  if (!u) notFound("Administrateur");
  std::string password = c.body().str("password", kNameMax);
  if (!strongPassword(password)) bad(msg::kWeakPassword);
  c.db().exec("UPDATE users SET password_hash = ? WHERE id = ?",
              {passwordHash(password, c.settings().hashStrength), u->s("id")});
  // Existing sessions are revoked after the new hash is stored. The answer is built from the row
  // read before the change, and its shape holds no password field.
  revokeUserSessions(c.db(), u->s("id"), c.now);
  return adminJson(*u);
}

}  // namespace

std::vector<RouteSpec> platformRoutes() {
  // Every route needs Access::Super; the two creating POST routes go through keyed.
  return {
      {Method::Get, "/super/features", Access::Super, Env::Data, features},
      {Method::Get, "/super/organizations", Access::Super, Env::Data, listOrgs},
      {Method::Get, "/super/organizations/{id}", Access::Super, Env::Data, getOrg},
      {Method::Post, "/super/organizations", Access::Super, Env::Data, keyed<createOrg>},
      {Method::Patch, "/super/organizations/{id}", Access::Super, Env::Data, patchOrg},
      {Method::Post, "/super/organizations/{id}/admins", Access::Super, Env::Data, keyed<addAdmin>},
      {Method::Post, "/super/organizations/{id}/admins/{adminId}/reset-password", Access::Super, Env::Data, resetPassword},
  };
}

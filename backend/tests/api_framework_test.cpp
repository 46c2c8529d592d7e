// Cross-cutting behaviour: CORS, envelopes, access levels on every route, isolation, bad input, limits.
#include <gtest/gtest.h>

#include <regex>

#include "support/test_backend.hpp"

namespace {

// Each test gets its own TestBackend and an Api client on that backend's port. `api` is built from
// `b.port()`, so `b` must stay declared above it.
class FrameworkTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
};

// Turns a route pattern into a path that can be requested. It puts "/api" in front and swaps every
// `{name}` placeholder for the same fixed id. For example, "/menu/items/{id}" becomes
// "/api/menu/items/x_0000000000000000". The regex needs at least one character between the braces,
// so an empty "{}" is left as it is.
std::string fill(const std::string& pattern) {
  return "/api" + std::regex_replace(pattern, std::regex(R"(\{[^}]+\})"), "x_0000000000000000");
}

// An absent header comes back as an empty string, so a missing header fails the comparison that
// follows instead of throwing.
std::string headerOf(const Reply& r, const std::string& name) {
  auto it = r.headers.find(name);
  return it == r.headers.end() ? "" : it->second;
}

// The preflight sends an Origin and requested headers, and must answer 204 with these exact allow
// lists and a max age of 600. The loop then checks that replies which fail still carry the CORS
// origin and a JSON content type. Those replies are an unknown /api path, a protected route called
// without a token, and a path outside /api.
TEST_F(FrameworkTest, CorsOnPreflightAndOnErrors) {
  auto pre = api.raw("OPTIONS", "/api/orders", "", "",
                     {{"Access-Control-Request-Headers", "authorization, content-type"}, {"Origin", "http://x"}});
  EXPECT_EQ(pre.status, 204);
  EXPECT_EQ(headerOf(pre, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(headerOf(pre, "Access-Control-Allow-Methods"), "GET, POST, PUT, PATCH, DELETE");
  EXPECT_EQ(headerOf(pre, "Access-Control-Allow-Headers"), "Authorization, Content-Type, Accept, Idempotency-Key");
  EXPECT_EQ(headerOf(pre, "Access-Control-Max-Age"), "600");
  // All three requests are sent while the initializer list is built, before the loop body runs for
  // the first reply.
  for (const auto& r : {api.get("/api/nowhere"), api.get("/api/menu"), api.get("/elsewhere")}) {
    EXPECT_GE(r.status, 400);
    EXPECT_EQ(headerOf(r, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(headerOf(r, "Content-Type"), "application/json; charset=utf-8");
  }
}

// Each route family keeps its own envelope. Health puts "timestamp" at the top level; profile,
// config and menu wrap in "result"; hours and the operator's organisation list wrap in "data". A
// delete answers exactly {"result": null}.
TEST_F(FrameworkTest, EnvelopesPerFamily) {
  std::string t = api.admin();
  EXPECT_TRUE(api.get("/api/health").json.contains("timestamp"));
  EXPECT_TRUE(api.get("/api/auth/profile", t).json["result"].contains("user"));
  EXPECT_TRUE(api.get("/api/config", t).json.contains("result"));
  EXPECT_TRUE(api.get("/api/menu", t).json["result"].is_array());
  EXPECT_TRUE(api.get("/api/settings/hours", t).json.contains("data"));
  EXPECT_TRUE(api.get("/api/super/organizations", api.op()).json["data"].is_array());
  // A fresh category with no items is created so the delete has something plain to remove.
  std::string cat = api.post("/api/menu/categories", {{"name", "Vide"}, {"sortOrder", 9}}, t).json["result"]["id"];
  auto del = api.del("/api/menu/categories/" + cat, t);
  EXPECT_EQ(del.status, 200);
  EXPECT_EQ(del.json, Json({{"result", nullptr}}));
}

// Walks the router's own route table, so a route added later is checked with no edit here.
// Placeholders are filled by `fill`, so access must be refused before the target is looked up or
// the body is read. The body is "{}" for every call.
TEST_F(FrameworkTest, AccessLevelOfEveryRoute) {
  std::string staff = api.staff(), admin = api.admin(), op = api.op();
  for (const auto& r : b.app().router().routes()) {
    const auto& spec = r.spec;
    std::string m = methodName(spec.method), path = fill(spec.pattern);
    SCOPED_TRACE(m + " " + spec.pattern);
    if (spec.access == Access::Public) {
      // Public routes with no placeholder must answer 200 even when they are handed a garbage
      // token. Public routes with a placeholder are not requested at all.
      if (spec.pattern.find('{') == std::string::npos) EXPECT_EQ(api.raw(m, path, "", "garbage").status, 200);
      continue;
    }
    // Credentials routes are left out of this sweep.
    if (spec.access == Access::Credentials) continue;
    auto none = api.raw(m, path, "{}");
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.error(), "Authentification requise");
    // A token that cannot be read is treated like no token: 401, not 403.
    EXPECT_EQ(api.raw(m, path, "{}", "garbage").status, 401);
    if (spec.access == Access::Admin) {
      auto r2 = api.raw(m, path, "{}", staff);
      EXPECT_EQ(r2.status, 403);
      EXPECT_EQ(r2.error(), "Accès réservé aux administrateurs");
    }
    // A Super route refuses an organisation's admin. Only the status is checked for this case, not
    // the text.
    if (spec.access == Access::Super) EXPECT_EQ(api.raw(m, path, "{}", admin).status, 403);
    // Member and Admin routes both refuse the platform operator's token, with the text for
    // accounts that belong to no organisation.
    if (spec.access == Access::Member || spec.access == Access::Admin) {
      auto r3 = api.raw(m, path, "{}", op);
      EXPECT_EQ(r3.status, 403);
      EXPECT_EQ(r3.error(), "Accès réservé aux comptes d'une organisation");
    }
  }
}

// Covers four cases: an unknown path gives 404, a known path with the wrong method gives 405, and
// an oversized body gives 413. The body is 1<<20 = 1,048,576 'a' characters inside an 11-byte JSON
// wrapper.
TEST_F(FrameworkTest, RoutingAndLimits) {
  std::string t = api.admin();
  auto unknown = api.get("/api/nowhere/at/all", t);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.error(), "Route inconnue");
  auto wrong = api.put("/api/menu", Json::object(), t);
  EXPECT_EQ(wrong.status, 405);
  EXPECT_EQ(wrong.error(), "Méthode non autorisée");
  // The fingerprint is taken before the oversized request and compared after it, so a refused body
  // that still wrote something would show here.
  std::string fp = b.fingerprint();
  std::string big = "{\"name\":\"" + std::string(1 << 20, 'a') + "\"}";
  auto large = api.raw("POST", "/api/menu/categories", big, t);
  EXPECT_EQ(large.status, 413);
  EXPECT_EQ(large.error(), "Requête trop volumineuse");
  EXPECT_EQ(b.fingerprint(), fp);
  // An encoded slash stays inside one segment.
  EXPECT_EQ(api.del("/api/menu/items/KR-A%2FB", t).error(), "Article introuvable");
  // A percent-encoded line feed in a path segment is refused with 400, whereas the encoded slash
  // above reaches the item lookup.
  auto control = api.del("/api/menu/items/a%0Ab", t);
  EXPECT_EQ(control.status, 400);
}

TEST_F(FrameworkTest, MalformedBodiesChangeNothing) {
  std::string t = api.admin();
  std::string fp = b.fingerprint();
  struct Case {
    std::string body;
    std::string error;
  };
  // Four bodies are tried: truncated JSON, a JSON array, a JSON string, and a string holding
  // invalid UTF-8 bytes. Bad UTF-8 gives the same text as broken syntax, not a field error.
  for (const auto& c : std::vector<Case>{{"{\"a\": [", "Corps de requête JSON invalide"},
                                         {"[]", "Le corps de la requête doit être un objet JSON"},
                                         {"\"text\"", "Le corps de la requête doit être un objet JSON"},
                                         {"{\"name\": \"\xff\xfe\", \"sortOrder\": 1}", "Corps de requête JSON invalide"}}) {
    // Three POST routes with different bodies must give the same status and text. So the body is
    // parsed and checked before any route-specific validation.
    for (const char* path : {"/api/menu/categories", "/api/users", "/api/modifiers"}) {
      auto r = api.raw("POST", path, c.body, t);
      EXPECT_EQ(r.status, 400) << path << " " << c.body;
      EXPECT_EQ(r.error(), c.error);
    }
    // PATCH /api/config gets the same four bodies; only the text is compared here.
    EXPECT_EQ(api.raw("PATCH", "/api/config", c.body, t).error(), c.error);
  }
  // One fingerprint check covers all 16 requests (4 bodies × 4 routes).
  EXPECT_EQ(b.fingerprint(), fp);
}

// One valid body per endpoint and one mutation per case: a 400/403/404/409 with its text, nothing changed.
TEST_F(FrameworkTest, BadInputSweep) {
  // The base bodies below are valid. Each case breaks exactly one thing, so the error it expects
  // can only come from that change.
  std::string t = api.admin();
  Json menu = api.get("/api/menu", t).json["result"];
  std::string cat = menu[0]["id"], item = menu[0]["items"][0]["id"];
  Json itemBody = {{"categoryId", cat}, {"name", "Complète"}, {"description", "x"}, {"price", 12000},
                   {"packagingPrice", 500}, {"isDeliverable", true}, {"mediaType", nullptr}, {"isAvailable", true}};
  Json userBody = {{"fullName", "Nouveau"}, {"email", "nouveau@x.test"}, {"password", "Abcdef1!"}, {"role", "STAFF"}};
  Json orgBody = {{"name", "Neuf"}, {"slug", "neuf"}, {"features", Json::object()},
                  {"admin", {{"fullName", "N"}, {"email", "n@x.test"}, {"password", "Abcdef1!"}}}};
  // Both helpers take the Json by value and return a changed copy, so `itemBody`, `userBody` and
  // `orgBody` stay valid for every later case.
  auto without = [](Json j, const std::string& k) { j.erase(k); return j; };
  auto with = [](Json j, const std::string& k, Json v) { j[k] = v; return j; };
  struct Case {
    std::string method, path;
    Json body;
    int status;
    std::string error;
    // Marks cases sent with the platform operator's token instead of the organisation admin's.
    bool op = false;
  };
  std::string mi = "/api/menu/items/" + item;
  // Similar inputs lead to different answers. "12,5" as price is a type error, but null or -1
  // gives "Prix invalide". An empty categoryId is 400, while an unknown one is 404. Asking for
  // SUPER_ADMIN as an admin is 403 and comes before checking the role. The seeded e-mail, seeded
  // PIN "1234" and seeded slug give 409.
  std::vector<Case> cases = {
      {"PATCH", mi, without(itemBody, "categoryId"), 400, "Champ requis : categoryId"},
      {"PATCH", mi, with(itemBody, "price", "12,5"), 400, "Type invalide pour price : nombre attendu"},
      {"PATCH", mi, with(itemBody, "categoryId", "cat_0000000000000000"), 404, "Catégorie introuvable"},
      {"PATCH", mi, with(itemBody, "price", -1), 400, "Prix invalide"},
      {"PATCH", mi, with(itemBody, "price", nullptr), 400, "Prix invalide"},
      {"PATCH", mi, with(itemBody, "categoryId", ""), 400, "Catégorie requise"},
      {"PATCH", "/api/menu/items/mit_0000000000000000", itemBody, 404, "Article introuvable"},
      {"POST", "/api/menu/items", with(itemBody, "name", "  "), 400, "Nom de l'article requis"},
      {"POST", "/api/menu/categories", {{"name", "X"}, {"sortOrder", nullptr}}, 400, "Ordre d'affichage invalide"},
      {"POST", "/api/menu/categories", {{"sortOrder", 1}}, 400, "Le nom de la catégorie est requis"},
      {"POST", "/api/menu/categories", {{"name", std::string(201, 'a')}, {"sortOrder", 1}}, 400, "Texte trop long : name"},
      {"POST", "/api/modifiers", {{"name", "G"}, {"maxPerOption", -1}}, 400, "Valeur invalide pour maxPerOption"},
      {"POST", "/api/modifiers", {{"name", "G"}, {"required", "oui"}}, 400, "Type invalide pour required : booléen attendu"},
      {"PATCH", "/api/config", {{"rewardThreshold", "10"}}, 400, "Type invalide pour rewardThreshold : entier attendu"},
      {"PATCH", "/api/config", {{"rewardThreshold", 0}}, 400, "Le seuil de récompense doit être un entier d'au moins 1"},
      {"PATCH", "/api/config", {{"rewardThreshold", nullptr}}, 400, "Le seuil de récompense doit être un entier d'au moins 1"},
      {"PATCH", "/api/config", {{"restaurantName", "Ok"}, {"brandPrimaryColor", "red"}}, 400, "Couleur invalide (format #RRGGBB)"},
      {"PATCH", "/api/config", {{"whatsappDailyLimit", 31}}, 400, "Le plafond WhatsApp doit être compris entre 1 et 30"},
      {"PATCH", "/api/config", {{"deliveryFee", -1}}, 400, "Valeur invalide pour deliveryFee"},
      {"POST", "/api/users", without(userBody, "role"), 400, "Champ requis : role"},
      {"POST", "/api/users", with(userBody, "email", 5), 400, "Type invalide pour email : texte attendu"},
      {"POST", "/api/users", with(userBody, "role", "SUPER_ADMIN"), 403, "Seul l'opérateur de la plateforme peut attribuer ce rôle"},
      {"POST", "/api/users", with(userBody, "role", "BOSS"), 400, "Rôle invalide"},
      {"POST", "/api/users", with(userBody, "password", "abcdefgh"), 400,
       "Mot de passe trop faible : 8 caractères minimum, avec majuscule, minuscule, chiffre et symbole"},
      {"POST", "/api/users", with(userBody, "email", "admin@creperie-du-port.test"), 409, "Un compte utilise déjà cet e-mail"},
      {"POST", "/api/users", with(userBody, "pinCode", "1234"), 409, "Ce PIN est déjà utilisé par un autre compte"},
      {"POST", "/api/users", with(userBody, "email", "pas-un-email"), 400, "Adresse e-mail invalide"},
      {"PATCH", "/api/users/usr_0000000000000000", {{"isActive", false}}, 404, "Utilisateur introuvable"},
      {"POST", "/api/super/organizations", without(orgBody, "admin"), 400, "Champ requis : admin", true},
      {"POST", "/api/super/organizations", with(orgBody, "features", Json::array()), 400,
       "Type invalide pour features : objet attendu", true},
      {"POST", "/api/super/organizations", with(orgBody, "features", {{"cuisine", true}}), 400,
       "Fonctionnalité inconnue : cuisine", true},
      {"POST", "/api/super/organizations", with(orgBody, "slug", "Mon Resto"), 400,
       "Code de connexion invalide (lettres minuscules, chiffres et tirets)", true},
      {"POST", "/api/super/organizations", with(orgBody, "slug", "creperie-du-port"), 409, "Code de connexion déjà utilisé", true},
  };
  std::string op = api.op();
  for (const auto& c : cases) {
    // The fingerprint is taken again for each case, so any write is traced to the case that made
    // it.
    std::string fp = b.fingerprint();
    auto r = api.raw(c.method, c.path, c.body.dump(), c.op ? op : t);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << c.body.dump();
    EXPECT_EQ(r.error(), c.error) << c.method << " " << c.path << " " << c.body.dump();
    EXPECT_EQ(b.fingerprint(), fp) << c.body.dump();
  }
}

// The other organisation's admin aims at this organisation's ids and must get 404, never 403, so
// not even the existence of the ids leaks. Both directions of mixing are covered: an own item with
// a foreign group, and a foreign item with an own group. The other organisation's lists must also
// contain none of the ids.
TEST_F(FrameworkTest, OneOrganisationNeverReachesAnother) {
  auto other = api.otherOrg();
  std::string admin = api.admin();
  Json menu = api.get("/api/menu", admin).json["result"];
  std::string cat = menu[0]["id"], item = menu[0]["items"][0]["id"];
  std::string group = api.get("/api/modifiers", admin).json["result"][0]["id"];
  std::string option = api.get("/api/modifiers", admin).json["result"][0]["options"][0]["id"];
  std::string store = api.get("/api/config", admin).json["result"]["defaultStoreId"];
  std::string user = api.get("/api/users", admin).json["result"][0]["id"];
  std::string fp = b.fingerprint();
  struct Case {
    std::string method, path;
    Json body;
  };
  // The body names the caller's own category, so only the target item belongs to the other
  // organisation.
  Json itemBody = {{"categoryId", other.categoryId}, {"name", "X"}, {"price", 1}};
  for (const auto& c : std::vector<Case>{
           {"PATCH", "/api/menu/items/" + item, itemBody},
           {"DELETE", "/api/menu/items/" + item, nullptr},
           {"PATCH", "/api/menu/categories/" + cat, {{"name", "X"}, {"sortOrder", 1}}},
           {"DELETE", "/api/menu/categories/" + cat, nullptr},
           {"POST", "/api/menu/items", {{"categoryId", cat}, {"name", "X"}, {"price", 1}}},
           {"PATCH", "/api/modifiers/" + group, {{"name", "X"}}},
           {"DELETE", "/api/modifiers/" + group, nullptr},
           {"POST", "/api/modifiers/" + group + "/options", {{"name", "X"}}},
           {"PATCH", "/api/modifiers/" + group + "/options/" + option, {{"availableForDelivery", false}}},
           {"POST", "/api/modifiers/items/" + other.itemId + "/assign", {{"modifierGroupId", group}}},
           {"POST", "/api/modifiers/items/" + item + "/assign", {{"modifierGroupId", other.groupId}}},
           {"DELETE", "/api/modifiers/items/" + item + "/assign/" + group, nullptr},
           {"GET", "/api/stores/" + store + "/menu", nullptr},
           {"GET", "/api/stores/" + store + "/menu/overrides", nullptr},
           {"PATCH", "/api/stores/" + store + "/menu/" + other.itemId, {{"price", 1}}},
           {"PATCH", "/api/stores/" + other.storeId + "/menu/" + item, {{"price", 1}}},
           {"GET", "/api/stores/menu-items/" + item + "/overrides", nullptr},
           {"PATCH", "/api/users/" + user, {{"isActive", false}}},
       }) {
    // A null body is sent as an empty string, not as "null".
    auto r = api.raw(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), other.token);
    EXPECT_EQ(r.status, 404) << c.method << " " << c.path << " " << r.body;
  }
  EXPECT_EQ(b.fingerprint(), fp);
  // The list bodies are joined into one string, and each id is then searched for as a plain
  // substring.
  std::string lists;
  for (const char* p : {"/api/menu", "/api/modifiers", "/api/users", "/api/loyalty/customers"})
    lists += api.get(p, other.token).body;
  for (const auto& id : {cat, item, group, option, store, user}) EXPECT_EQ(lists.find(id), std::string::npos) << id;
  // The other organisation's loyalty stats count no cards, so this organisation's seeded cards are
  // not counted for it.
  EXPECT_EQ(api.get("/api/loyalty/stats", other.token).json["result"]["cards"], 0);
}

// With false as its second argument, the backend answers the /__test routes as unknown (404), the
// same as any path it does not route.
TEST(TestControlOff, RoutesAreUnknown) {
  TestBackend b("demo", false);
  Api api(b.port());
  EXPECT_EQ(api.post("/__test/reset", Json::object()).status, 404);
  EXPECT_EQ(api.get("/__test/clock").status, 404);
}

// A reset to the "bare" seed with a fixed clock has several effects. Health reports the clock with
// milliseconds, and the token issued before the reset is refused. Bootstrap becomes enabled, and
// advancing by 60000 ms moves 10:00:00.000Z to 10:01:00.000Z. A second reset to "demo" brings back
// its 5 categories.
TEST_F(FrameworkTest, ResetReloadsTheSeedAndTheClock) {
  std::string t = api.admin();
  ASSERT_EQ(api.post("/api/menu/categories", {{"name", "Temp"}, {"sortOrder", 1}}, t).status, 200);
  auto r = api.post("/__test/reset", {{"seed", "bare"}, {"now", "2026-04-01T10:00:00Z"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(api.get("/api/health").json["timestamp"], "2026-04-01T10:00:00.000Z");
  // The admin token from before the reset is refused (401).
  EXPECT_EQ(api.get("/api/menu", t).status, 401);
  EXPECT_EQ(api.get("/api/public/bootstrap-status").json["result"]["bootstrapEnabled"], true);
  ASSERT_EQ(api.post("/__test/clock", {{"advanceMs", 60000}}).json["now"], "2026-04-01T10:01:00.000Z");
  ASSERT_EQ(api.post("/__test/reset", {{"seed", "demo"}}).status, 200);
  EXPECT_EQ(api.get("/api/menu", api.admin()).json["result"].size(), 5u);
}

TEST_F(FrameworkTest, FaultBeforeCommitRollsBack) {
  std::string t = api.admin();
  // Arms a fault that fails POST requests to /menu/categories at the stage just before the commit.
  ASSERT_EQ(api.post("/__test/faults", {{"method", "POST"}, {"pattern", "/menu/categories"}, {"stage", "beforeCommit"}}).status, 200);
  std::string fp = b.fingerprint();
  auto r = api.post("/api/menu/categories", {{"name", "Perdue"}, {"sortOrder", 1}}, t);
  // The fault surfaces as a generic 500, and the fingerprint check below shows the insert was
  // rolled back.
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), "Erreur interne du serveur");
  EXPECT_EQ(b.fingerprint(), fp);
  // Clearing the faults lets the same route succeed again. The armed fault does not expire by
  // itself here.
  ASSERT_EQ(api.raw("DELETE", "/__test/faults", "").status, 200);
  EXPECT_EQ(api.post("/api/menu/categories", {{"name", "Gardée"}, {"sortOrder", 1}}, t).status, 200);
}

// The manifest is 404 until test control sets one. It is then served back unchanged, with
// Cache-Control set to no-store.
TEST_F(FrameworkTest, ManifestFromTestControl) {
  EXPECT_EQ(api.get("/downloads/manifest.json").status, 404);
  Json m = {{"exe", {{"version", "1.2.3"}, {"filename", "till-setup-1.2.3.exe"}}}};
  ASSERT_EQ(api.put("/__test/manifest", {{"manifest", m}}).status, 200);
  auto r = api.get("/downloads/manifest.json");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json, m);
  EXPECT_EQ(headerOf(r, "Cache-Control"), "no-store");
}

}  // namespace

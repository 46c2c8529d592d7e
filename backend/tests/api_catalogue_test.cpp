// Catalogue, option groups, store overrides, the public menu and the Config record.
#include <gtest/gtest.h>

#include "support/test_backend.hpp"

namespace {

// Fixture giving each test a fresh backend, a client on its port and an admin token; the members
// rely on declaration order, since `api` needs `b` to be built and `t` needs `api`.
class CatalogueTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
  // One admin token per test, reused for every admin call below; staff tokens are fetched
  // separately where a refusal is checked.
  std::string t = api.admin();

  // Refetched on each call, so it reflects any write the test made before it; it unwraps the
  // "result" envelope of the admin menu.
  Json menu() { return api.get("/api/menu", t).json["result"]; }
  // Linear search by exact name that returns the first match and throws when none matches, so a
  // renamed seed category fails the test loudly instead of yielding an empty value.
  Json category(const std::string& name) {
    for (auto& c : menu())
      if (c["name"] == name) return c;
    throw std::runtime_error("no category " + name);
  }
  // Each call refetches the whole menu, so the id is read after any earlier move or creation.
  std::string itemId(const std::string& cat, const std::string& name) { return Api::idByName(category(cat)["items"], name); }
};

TEST_F(CatalogueTest, MenuHoldsEverythingInOrder) {
  Json m = menu();
  std::vector<std::string> names;
  for (auto& c : m) names.push_back(c["name"]);
  // The admin menu lists every category, hidden ones included, in its sort order; the hidden one
  // sits at index 3.
  EXPECT_EQ(names, (std::vector<std::string>{"Crêpes salées", "Crêpes sucrées", "Boissons", "Menu de Noël", "Glaces"}));
  EXPECT_EQ(m[3]["isVisible"], false);
  Json complete = m[0]["items"][0];
  std::vector<std::string> keys;
  for (auto& [k, v] : complete.items()) keys.push_back(k);
  // The comparison checks both which keys appear and their order; this item has no
  // description-less gaps but no media, so absent media fields are omitted rather than sent as
  // null.
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "categoryId", "name", "description", "price", "packagingPrice",
                                            "isDeliverable", "isAvailable", "modifiers"}));
  EXPECT_EQ(complete["modifiers"][0]["modifierGroup"]["name"], "Galette");
  EXPECT_EQ(complete["modifiers"][0]["modifierGroup"]["options"].size(), 2u);
  // The third sweet item is unavailable yet still listed to admins; the public menu test relies on
  // it to see filtering.
  EXPECT_EQ(m[1]["items"][2]["isAvailable"], false);
  Json cafe = m[2]["items"][2];
  EXPECT_EQ(cafe["mediaType"], "VIDEO");

  // Group order is fixed: index 0 has no per-option cap, index 2 caps each option at 2 and is
  // linked to exactly two items.
  Json groups = api.get("/api/modifiers", t).json["result"];
  ASSERT_EQ(groups.size(), 4u);
  Json supp = groups[2];
  EXPECT_EQ(supp["maxPerOption"], 2);
  EXPECT_TRUE(groups[0]["maxPerOption"].is_null());
  // Unlike absent item fields, a missing option image comes back as an explicit null.
  EXPECT_TRUE(supp["options"][0]["imageUrl"].is_null());
  ASSERT_EQ(supp["items"].size(), 2u);
  // Each assignment embeds its menu item, listed in assignment order.
  EXPECT_EQ(supp["items"][0]["menuItem"]["name"], "Sucre");
  EXPECT_EQ(supp["items"][1]["menuItem"]["name"], "Chocolat");
}

TEST_F(CatalogueTest, PublicMenuShowsWhatCustomersMaySee) {
  // A malformed token does not stop this route from answering, so the public menu needs no login.
  Json pub = api.get("/api/public/menu", "garbage").json["result"];
  std::vector<std::string> names;
  for (auto& c : pub) names.push_back(c["name"]);
  // Only three categories reach customers: the hidden one and the last seeded one are both left
  // out.
  EXPECT_EQ(names, (std::vector<std::string>{"Crêpes salées", "Crêpes sucrées", "Boissons"}));
  for (auto& c : pub)
    for (auto& i : c["items"]) EXPECT_EQ(i["isAvailable"], true);
  // Three sweet items exist for admins but two are public, because the unavailable one is filtered
  // out.
  EXPECT_EQ(pub[1]["items"].size(), 2u);
}

TEST_F(CatalogueTest, CategoryLifecycle) {
  // The image URL carries surrounding spaces to show that it is trimmed on write.
  auto created = api.post("/api/menu/categories", {{"name", "Salades"}, {"imageUrl", " https://x.test/s.jpg "}, {"sortOrder", 60}}, t);
  ASSERT_EQ(created.status, 200) << created.body;
  Json c = created.json["result"];
  EXPECT_EQ(c["imageUrl"], "https://x.test/s.jpg");
  EXPECT_EQ(c["isVisible"], true);
  // A new category comes back with an empty items array, not a missing key.
  EXPECT_EQ(c["items"], Json::array());
  // The patch omits imageUrl, and the stored record loses it, because a category update replaces
  // the whole record.
  auto upd = api.patch("/api/menu/categories/" + c["id"].get<std::string>(), {{"name", "Salades"}, {"sortOrder", 5}, {"isVisible", false}}, t);
  EXPECT_FALSE(upd.json["result"].contains("imageUrl"));
  // Sort order 5 moves the new category ahead of every seeded one, which shows the menu is ordered
  // by sortOrder.
  EXPECT_EQ(menu()[0]["name"], "Salades");
  std::string full = category("Crêpes salées")["id"];
  auto refused = api.del("/api/menu/categories/" + full, t);
  // A category that still holds items cannot be deleted and gets 409 with a message telling the
  // admin to move or remove them first.
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.error(), "La catégorie contient encore des articles — déplacez-les ou supprimez-les d'abord");
  EXPECT_EQ(api.post("/api/menu/categories", {{"name", "X"}, {"sortOrder", 1}}, api.staff()).status, 403);
}

TEST_F(CatalogueTest, ItemCreateUpdateDelete) {
  std::string sucrees = category("Crêpes sucrées")["id"], boissons = category("Boissons")["id"];
  // No description or isAvailable is sent: availability defaults to true and description stays
  // absent.
  auto created = api.post("/api/menu/items",
                          {{"categoryId", sucrees}, {"name", "Miel"}, {"price", 6000}, {"packagingPrice", 300},
                           {"isDeliverable", true}, {"mediaUrl", "https://x.test/m.jpg"}, {"mediaType", "IMAGE"}},
                          t);
  ASSERT_EQ(created.status, 200) << created.body;
  Json item = created.json["result"];
  EXPECT_EQ(item["isAvailable"], true);
  EXPECT_FALSE(item.contains("description"));
  // A new item is appended at the end of its category.
  EXPECT_EQ(category("Crêpes sucrées")["items"].back()["name"], "Miel");
  std::string id = item["id"];

  // Moves the item to another category, blanks the description, uses a fractional price and nulls
  // the media type without any media URL; both media fields end up absent.
  auto upd = api.patch("/api/menu/items/" + id,
                       {{"categoryId", boissons}, {"name", "Miel"}, {"description", ""}, {"price", 6500.5},
                        {"packagingPrice", 0}, {"isDeliverable", false}, {"mediaType", nullptr}, {"isAvailable", false}},
                       t);
  ASSERT_EQ(upd.status, 200) << upd.body;
  Json u = upd.json["result"];
  EXPECT_EQ(u["price"], 6500.5);
  EXPECT_FALSE(u.contains("mediaUrl"));
  EXPECT_FALSE(u.contains("mediaType"));
  EXPECT_EQ(u["categoryId"], boissons);
  // A moved item lands last in its new category.
  EXPECT_EQ(category("Boissons")["items"].back()["id"], id);

  // A group assignment and a store override are attached first, so the delete below must clear
  // both.
  ASSERT_EQ(api.post("/api/modifiers/items/" + id + "/assign", {{"modifierGroupId", api.get("/api/modifiers", t).json["result"][1]["id"]}}, t).status, 200);
  ASSERT_EQ(api.patch("/api/stores/" + api.get("/api/config", t).json["result"]["defaultStoreId"].get<std::string>() + "/menu/" + id,
                      {{"price", 1}, {"isAvailable", nullptr}}, t).status, 200);
  EXPECT_EQ(api.del("/api/menu/items/" + id, t).status, 200);
  // Group 1 is back to its single seeded assignment, so deleting the item removed its link.
  EXPECT_EQ(api.get("/api/modifiers", t).json["result"][1]["items"].size(), 1u);
  // Override lookup for a deleted item answers 404.
  EXPECT_EQ(api.get("/api/stores/menu-items/" + id + "/overrides", t).status, 404);
}

TEST_F(CatalogueTest, PricesMustBeNumbersNotBelowZero) {
  std::string cat = category("Crêpes sucrées")["id"], sucre = itemId("Crêpes sucrées", "Sucre");
  Json good = {{"categoryId", cat}, {"name", "Miel"}, {"description", ""}, {"price", 6000}, {"packagingPrice", 300},
               {"isDeliverable", true}, {"isAvailable", true}};
  // Snapshot of the stored state, compared after the loop to prove that no refused request wrote
  // anything.
  std::string fp = b.fingerprint();
  struct Case {
    const char* key;
    Json value;
    std::string error;
  };
  // Each case changes one key of a valid body: null or negative amounts give "Prix invalide", a
  // numeric string gives the type error, and -0.5 shows that any value below zero is refused.
  for (const auto& k : std::vector<Case>{{"price", nullptr, "Prix invalide"},
                                         {"price", -1, "Prix invalide"},
                                         {"price", "6000", "Type invalide pour price : nombre attendu"},
                                         {"packagingPrice", nullptr, "Prix invalide"},
                                         {"packagingPrice", -0.5, "Prix invalide"}}) {
    Json body = good;
    body[k.key] = k.value;
    auto created = api.post("/api/menu/items", body, t);
    EXPECT_EQ(created.status, 400) << k.key << " " << k.value;
    EXPECT_EQ(created.error(), k.error);
    // The same invalid body as a PATCH to an existing item must fail with the same message.
    auto updated = api.patch("/api/menu/items/" + sucre, body, t);
    EXPECT_EQ(updated.status, 400) << k.key << " " << k.value;
    EXPECT_EQ(updated.error(), k.error);
  }
  EXPECT_EQ(b.fingerprint(), fp);
  // The unaltered body is accepted, so each refusal came from the one changed key.
  EXPECT_EQ(api.post("/api/menu/items", good, t).status, 200);
}

TEST_F(CatalogueTest, CategoryUpdateReplacesTheWholeRecord) {
  Json c = api.post("/api/menu/categories", {{"name", "Salades"}, {"imageUrl", "https://x.test/s.jpg"}, {"sortOrder", 60}}, t)
               .json["result"];
  std::string path = "/api/menu/categories/" + c["id"].get<std::string>();
  // Leaving out isVisible is refused by name, and the stored image is left untouched (checked
  // next).
  EXPECT_EQ(api.patch(path, {{"name", "Salades"}, {"sortOrder", 60}}, t).error(), "Champ requis : isVisible");
  EXPECT_EQ(category("Salades")["imageUrl"], "https://x.test/s.jpg");
  // An image URL of spaces counts as none and removes the stored image.
  ASSERT_EQ(api.patch(path, {{"name", "Salades vertes"}, {"imageUrl", "  "}, {"sortOrder", 61}, {"isVisible", true}}, t).status, 200);
  Json stored = category("Salades vertes");
  EXPECT_FALSE(stored.contains("imageUrl"));
  EXPECT_EQ(stored["sortOrder"], 61);
}

TEST_F(CatalogueTest, CatalogueWritesAreForAdministrators) {
  std::string staff = api.staff();
  std::string cat = category("Crêpes sucrées")["id"], item = itemId("Crêpes sucrées", "Sucre");
  Json groups = api.get("/api/modifiers", t).json["result"];
  std::string group = groups[2]["id"], option = groups[2]["options"][0]["id"];
  std::string store = api.get("/api/config", t).json["result"]["defaultStoreId"];
  // No staff request below may change stored state; the snapshot is compared after the loop.
  std::string fp = b.fingerprint();
  struct Case {
    std::string method, path;
    Json body;
  };
  // Every catalogue write, including upload signing and store overrides, plus the override read,
  // must be refused for staff with the admin-only message, even where the body would be invalid.
  for (const auto& k : std::vector<Case>{
           {"POST", "/api/menu/categories", {{"name", "X"}, {"sortOrder", 1}}},
           {"PATCH", "/api/menu/categories/" + cat, {{"name", "X"}, {"sortOrder", 1}, {"isVisible", true}}},
           {"DELETE", "/api/menu/categories/" + cat, nullptr},
           {"POST", "/api/menu/items", {{"categoryId", cat}, {"name", "X"}, {"price", 1}}},
           {"PATCH", "/api/menu/items/" + item, {{"categoryId", cat}, {"name", "X"}, {"price", 1}}},
           {"DELETE", "/api/menu/items/" + item, nullptr},
           {"POST", "/api/menu/uploads/presign", {{"contentType", "image/png"}, {"target", "item"}}},
           {"POST", "/api/modifiers", {{"name", "X"}}},
           {"PATCH", "/api/modifiers/" + group, {{"name", "X"}}},
           {"DELETE", "/api/modifiers/" + group, nullptr},
           {"POST", "/api/modifiers/" + group + "/options", {{"name", "X"}}},
           {"PATCH", "/api/modifiers/" + group + "/options/" + option, {{"availableForDelivery", false}}},
           {"DELETE", "/api/modifiers/" + group + "/options/" + option, nullptr},
           {"POST", "/api/modifiers/items/" + item + "/assign", {{"modifierGroupId", group}}},
           {"DELETE", "/api/modifiers/items/" + item + "/assign/" + group, nullptr},
           {"PATCH", "/api/stores/" + store + "/menu/" + item, {{"price", 1}, {"isAvailable", nullptr}}},
           {"DELETE", "/api/stores/" + store + "/menu/" + item, nullptr},
           {"GET", "/api/stores/menu-items/" + item + "/overrides", nullptr},
       }) {
    // Dispatches by method; any method other than POST, PATCH and GET goes to delete.
    Reply r = k.method == "POST"    ? api.post(k.path, k.body, staff)
              : k.method == "PATCH" ? api.patch(k.path, k.body, staff)
              : k.method == "GET"   ? api.get(k.path, staff)
                                    : api.del(k.path, staff);
    EXPECT_EQ(r.status, 403) << k.method << " " << k.path;
    EXPECT_EQ(r.error(), "Accès réservé aux administrateurs") << k.method << " " << k.path;
  }
  EXPECT_EQ(b.fingerprint(), fp);
  // Staff keep read access to the admin menu.
  EXPECT_EQ(api.get("/api/menu", staff).status, 200);
}

TEST_F(CatalogueTest, GroupsOptionsAndAssignments) {
  // A cap of 0 is kept as 0, not turned into null like an absent cap.
  auto g = api.post("/api/modifiers", {{"name", "Sauce"}, {"required", true}, {"multiSelect", false}, {"maxPerOption", 0}}, t);
  ASSERT_EQ(g.status, 200) << g.body;
  std::string gid = g.json["result"]["id"];
  EXPECT_EQ(g.json["result"]["maxPerOption"], 0);
  auto o1 = api.post("/api/modifiers/" + gid + "/options", {{"name", "Piment"}, {"priceAdjustment", 200}, {"imageUrl", nullptr}, {"availableForDelivery", true}}, t);
  auto o2 = api.post("/api/modifiers/" + gid + "/options", {{"name", "Ail"}, {"priceAdjustment", 0}, {"imageUrl", "  "}, {"availableForDelivery", true}}, t);
  // Options get sortOrder 0, 1 in creation order.
  EXPECT_EQ(o1.json["result"]["sortOrder"], 0);
  EXPECT_EQ(o2.json["result"]["sortOrder"], 1);
  // An image URL of spaces is stored as null.
  EXPECT_TRUE(o2.json["result"]["imageUrl"].is_null());
  EXPECT_EQ(api.post("/api/modifiers/" + gid + "/options", {{"name", "X"}, {"priceAdjustment", nullptr}}, t).error(), "Supplément invalide");
  std::string oid = o1.json["result"]["id"];
  // Option PATCH is partial: name and price adjustment survive an update of one flag, unlike
  // category updates.
  auto patched = api.patch("/api/modifiers/" + gid + "/options/" + oid, {{"availableForDelivery", false}}, t);
  EXPECT_EQ(patched.json["result"]["availableForDelivery"], false);
  EXPECT_EQ(patched.json["result"]["name"], "Piment");
  EXPECT_EQ(patched.json["result"]["priceAdjustment"], 200);
  std::string galette = api.get("/api/modifiers", t).json["result"][0]["id"];
  // An option id is only found under its own group; under another it is "Option introuvable".
  EXPECT_EQ(api.patch("/api/modifiers/" + galette + "/options/" + oid, {{"availableForDelivery", true}}, t).error(), "Option introuvable");

  std::string fromage = itemId("Crêpes salées", "Fromage");
  auto a1 = api.post("/api/modifiers/items/" + fromage + "/assign", {{"modifierGroupId", gid}}, t);
  auto a2 = api.post("/api/modifiers/items/" + fromage + "/assign", {{"modifierGroupId", gid}}, t);
  // Assigning the same group twice returns the same assignment, so assignment is idempotent.
  EXPECT_EQ(a1.json["result"], a2.json["result"]);
  EXPECT_EQ(a1.json["result"]["sortOrder"], 0);
  auto a3 = api.post("/api/modifiers/items/" + fromage + "/assign", {{"modifierGroupId", galette}}, t);
  // Assignment sortOrder counts per item: the first is 0, the next 1.
  EXPECT_EQ(a3.json["result"]["sortOrder"], 1);
  // Items index 1 of the salty category is the item assigned above; its two groups come back in
  // sortOrder, the new group first.
  Json fm = category("Crêpes salées")["items"][1]["modifiers"];
  ASSERT_EQ(fm.size(), 2u);
  EXPECT_EQ(fm[0]["modifierGroup"]["id"], gid);
  EXPECT_EQ(api.del("/api/modifiers/items/" + fromage + "/assign/" + gid, t).status, 200);
  // Removing an assignment that no longer exists still answers 200.
  EXPECT_EQ(api.del("/api/modifiers/items/" + fromage + "/assign/" + gid, t).status, 200);
  EXPECT_EQ(api.del("/api/modifiers/" + gid, t).status, 200);
  // Deleting the group brings the list back to the four seeded groups.
  EXPECT_EQ(api.get("/api/modifiers", t).json["result"].size(), 4u);
}

TEST_F(CatalogueTest, StoreMenuLaysOverridesOverTheCatalogue) {
  std::string staff = api.staff();
  Json stores = api.get("/api/config", t).json["result"];
  std::string analakely = stores["defaultStoreId"];
  std::string fromage = itemId("Crêpes salées", "Fromage");
  // Store routes wrap their payload in "data", not "result".
  auto overrides = api.get("/api/stores/menu-items/" + fromage + "/overrides", t).json["data"];
  ASSERT_EQ(overrides.size(), 1u);
  EXPECT_EQ(overrides[0]["storeId"], analakely);
  EXPECT_EQ(overrides[0]["price"], 9500);
  // A null isAvailable in an override means the catalogue's availability applies.
  EXPECT_TRUE(overrides[0]["isAvailable"].is_null());
  Json sm = api.get("/api/stores/" + analakely + "/menu", staff).json["data"];
  EXPECT_EQ(sm[0]["items"][1]["price"], 9500);
  EXPECT_EQ(sm.size(), 5u);  // hidden categories stay
  // The override changes only the store menu; the catalogue price stays 9000.
  EXPECT_EQ(menu()[0]["items"][1]["price"], 9000);

  // A null price with a false flag: price falls back to the catalogue while availability is
  // overridden.
  auto up = api.patch("/api/stores/" + analakely + "/menu/" + fromage, {{"price", nullptr}, {"isAvailable", false}}, t);
  ASSERT_EQ(up.status, 200) << up.body;
  // The echoed override keeps its null fields as explicit nulls.
  EXPECT_EQ(up.json["data"], Json({{"storeId", analakely}, {"itemId", fromage}, {"price", nullptr}, {"isAvailable", false}}));
  sm = api.get("/api/stores/" + analakely + "/menu", staff).json["data"];
  EXPECT_EQ(sm[0]["items"][1]["price"], 9000);
  EXPECT_EQ(sm[0]["items"][1]["isAvailable"], false);
  EXPECT_EQ(api.patch("/api/stores/" + analakely + "/menu/" + fromage, {{"price", -2}}, t).error(), "Prix invalide");
  EXPECT_EQ(api.del("/api/stores/" + analakely + "/menu/" + fromage, t).status, 200);
  // Deleting an override twice both answer 200.
  EXPECT_EQ(api.del("/api/stores/" + analakely + "/menu/" + fromage, t).status, 200);
  EXPECT_EQ(api.get("/api/stores/menu-items/" + fromage + "/overrides", t).json["data"], Json::array());
}

TEST_F(CatalogueTest, ConfigReadsAllFieldsAndMergesWrites) {
  Json c = api.get("/api/config", t).json["result"];
  std::vector<std::string> keys;
  for (auto& [k, v] : c.items()) keys.push_back(k);
  // Exactly 24 fields in fixed order, none null, so every setting has a seeded value.
  ASSERT_EQ(keys.size(), 24u);
  EXPECT_EQ(keys.front(), "restaurantName");
  EXPECT_EQ(keys[22], "tableLongSessionDurationMinutes");
  EXPECT_EQ(keys.back(), "defaultStoreId");
  for (auto& [k, v] : c.items()) EXPECT_FALSE(v.is_null()) << k;
  EXPECT_EQ(c["restaurantName"], "Crêperie du Port");
  EXPECT_EQ(c["deliveryFee"], 3000);

  // Unknown keys are ignored, defaultStoreId cannot be changed this way, and fields not sent keep
  // their values (checked below).
  auto r = api.patch("/api/config", {{"restaurantName", "Crêperie du Port 2"}, {"rewardThreshold", 12}, {"defaultStoreId", "x"}, {"other", 1}}, t);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["result"]["rewardThreshold"], 12);
  EXPECT_EQ(r.json["result"]["rewardLabel"], "1 crêpe offerte");
  EXPECT_EQ(r.json["result"]["defaultStoreId"], c["defaultStoreId"]);
  EXPECT_EQ(api.patch("/api/config", {{"rewardThreshold", 3}}, api.staff()).status, 403);
  // The name is the branding's: the operator sees it.
  std::string op = api.op();
  // Reads the first organization through the operator's routes; the config's restaurant name is
  // stored as that organization's branding.
  std::string orgId = api.get("/api/super/organizations", op).json["data"][0]["id"];
  EXPECT_EQ(api.get("/api/super/organizations/" + orgId, op).json["data"]["branding"]["restaurantName"], "Crêperie du Port 2");
  Json branding = {{"restaurantName", "Port"}, {"publicMenuTitle", "Carte"}, {"brandPrimaryColor", "#112233"},
                   {"brandAccentColor", "#445566"}, {"currency", "MGA"}};
  // The link runs both ways: a branding colour written by the operator shows in the config.
  ASSERT_EQ(api.patch("/api/super/organizations/" + orgId, {{"branding", branding}}, op).status, 200);
  EXPECT_EQ(api.get("/api/config", t).json["result"]["brandPrimaryColor"], "#112233");
}

TEST_F(CatalogueTest, AccountsListCreateAndDeactivate) {
  Json users = api.get("/api/users", t).json["result"];
  ASSERT_EQ(users.size(), 2u);
  for (auto& u : users) {
    // PIN codes are always masked and password hashes never leave the server.
    EXPECT_EQ(u["pinCode"], "••••");
    EXPECT_FALSE(u.contains("passwordHash"));
  }
  auto created = api.post("/api/users", {{"fullName", "Noro"}, {"email", " noro@x.test "}, {"password", "Abcdef1!"}, {"pinCode", "5555"}, {"role", "STAFF"}}, t);
  ASSERT_EQ(created.status, 200) << created.body;
  // The email is trimmed before it is stored, and the trimmed form works for login.
  EXPECT_EQ(created.json["result"]["email"], "noro@x.test");
  EXPECT_EQ(created.json["result"]["pinCode"], "••••");
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody("noro@x.test", "Abcdef1!")).status, 200);
  // The first listed user is the admin who holds `t`, so this is a self-deactivation and gets 409.
  std::string adminId = users[0]["id"];
  auto self = api.patch("/api/users/" + adminId, {{"isActive", false}}, t);
  EXPECT_EQ(self.status, 409);
  EXPECT_EQ(self.error(), "Vous ne pouvez pas désactiver votre propre compte");
}

TEST_F(CatalogueTest, LastActiveAdminStays) {
  auto second = api.post("/api/users", {{"fullName", "Second"}, {"email", "second@x.test"}, {"password", "Abcdef1!"}, {"role", "ADMIN"}}, t);
  std::string secondToken = api.post("/api/auth/login", api.loginBody("second@x.test", "Abcdef1!")).json["accessToken"];
  std::string firstId = api.get("/api/users", t).json["result"][0]["id"];
  // One admin deactivating another is allowed while another admin stays active.
  ASSERT_EQ(api.patch("/api/users/" + firstId, {{"isActive", false}}, secondToken).status, 200);
  // The second admin is now the only active one; the first one's token is dead.
  EXPECT_EQ(api.get("/api/users", t).status, 401);
  // The third account is STAFF, so the second admin remains the only active one.
  std::string otherAdmin = api.post("/api/users", {{"fullName", "Third"}, {"email", "third@x.test"}, {"password", "Abcdef1!"}, {"role", "STAFF"}}, secondToken).json["result"]["id"];
  (void)otherAdmin;
  auto r = api.patch("/api/users/" + second.json["result"]["id"].get<std::string>(), {{"isActive", false}}, secondToken);
  // Both a self-deactivation and the last active admin, and it is refused with 409.
  EXPECT_EQ(r.status, 409);
}

TEST_F(CatalogueTest, LoyaltyFiguresForTheSettings) {
  // Staff may list loyalty customers, even though the stats below are admin-only.
  Json customers = api.get("/api/loyalty/customers", api.staff()).json["result"];
  ASSERT_EQ(customers.size(), 3u);
  EXPECT_EQ(customers[0]["fullName"], "Rakoto Jean");
  EXPECT_EQ(customers[0]["phoneNumber"], "+261340000001");
  Json stats = api.get("/api/loyalty/stats", t).json["result"];
  // The seed holds three customers, four cards and 21 purchases, with no rewards and no audit
  // events.
  EXPECT_EQ(stats, Json({{"customers", 3}, {"cards", 4}, {"purchases", 21}, {"rewards", 0}, {"auditEvents", 0}}));
  // Its status is not checked; the one audit entry it leaves is what the history must show.
  api.patch("/api/config", {{"rewardThreshold", 11}}, t);
  Json logs = api.get("/api/loyalty/history", t).json["result"]["logs"];
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0]["action"], "CONFIG_UPDATED");
  // The log entry records which user made the change, here the seeded admin.
  EXPECT_EQ(logs[0]["user"]["fullName"], "Hery Admin");
  EXPECT_EQ(api.get("/api/loyalty/stats", api.staff()).status, 403);
}

}  // namespace

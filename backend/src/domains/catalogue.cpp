// Categories, menu items, modifier groups and options, and their assignments.
#include "domains/catalogue.hpp"

#include <map>

#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/stock/stock_store.hpp"
#include "domains/stores.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// A missing image is sent as JSON null rather than being left out.
Json optionJson(const Row& r) {
  return Json{{"id", r.s("id")},
              {"name", r.s("name")},
              {"priceAdjustment", money(r.d("price_adjustment"))},
              {"imageUrl", r.null("image_url") ? Json(nullptr) : Json(r.s("image_url"))},
              {"availableForDelivery", r.b("available_for_delivery")},
              {"isAvailable", r.b("is_available")},
              {"sortOrder", r.i("sort_order")}};
}

// One query per group. rowid breaks ties between equal sort_order values.
Json groupJson(Db& db, const Row& g) {
  Json options = Json::array();
  for (auto& o : db.q("SELECT * FROM modifier_options WHERE group_id = ? ORDER BY sort_order, rowid", {g.s("id")}))
    options.push_back(optionJson(o));
  return Json{{"id", g.s("id")},
              {"name", g.s("name")},
              {"required", g.b("required")},
              {"multiSelect", g.b("multi_select")},
              {"maxPerOption", g.null("max_per_option") ? Json(nullptr) : Json(g.i("max_per_option"))},
              {"options", std::move(options)}};
}

// Each group of the organisation is built once and looked up by id. Each item that uses a group
// gets its own copy of the group's JSON.
std::map<std::string, Json> groupsOf(Db& db, const std::string& org) {
  std::map<std::string, Json> out;
  for (auto& g : db.q("SELECT * FROM modifier_groups WHERE org_id = ? ORDER BY rowid", {org}))
    out.emplace(g.s("id"), groupJson(db, g));
  return out;
}

// A store's changes to one item. An empty field leaves the item's own value in place.
struct Override {
  std::optional<double> price;
  std::optional<bool> available;
};

// Null description and media fields are left out rather than sent as null. An override replaces
// the price and the availability, so a 4.50 item overridden to 5 is sent at 5. Assignments whose
// group is not in the map are skipped.
Json itemJson(Db& db, const Row& r, const std::map<std::string, Json>& groups, const Override* ov = nullptr) {
  Json it = {{"id", r.s("id")}, {"categoryId", r.s("category_id")}, {"name", r.s("name")}};
  if (!r.null("description")) it["description"] = r.s("description");
  double price = r.d("price");
  bool available = r.b("is_available");
  if (ov) {
    if (ov->price) price = *ov->price;
    if (ov->available) available = *ov->available;
  }
  it["price"] = money(price);
  it["packagingPrice"] = money(r.d("packaging_price"));
  it["isDeliverable"] = r.b("is_deliverable");
  if (!r.null("media_url")) it["mediaUrl"] = r.s("media_url");
  if (!r.null("media_type")) it["mediaType"] = r.s("media_type");
  it["isAvailable"] = available;
  Json mods = Json::array();
  for (auto& a : db.q("SELECT group_id, sort_order FROM item_modifiers WHERE item_id = ? ORDER BY sort_order, rowid",
                      {r.s("id")})) {
    auto g = groups.find(a.s("group_id"));
    if (g != groups.end()) mods.push_back(Json{{"sortOrder", a.i("sort_order")}, {"modifierGroup", g->second}});
  }
  it["modifiers"] = std::move(mods);
  return it;
}

Json categoryJson(const Row& r, Json items) {
  Json c = {{"id", r.s("id")}, {"name", r.s("name")}};
  if (!r.null("image_url")) c["imageUrl"] = r.s("image_url");
  // sort_order is stored as a real number and is passed through money like a price.
  c["sortOrder"] = money(r.d("sort_order"));
  c["isVisible"] = r.b("is_visible");
  c["items"] = std::move(items);
  return c;
}

// Scoped to the caller's organisation, so another organisation's id is simply not found.
std::optional<Row> categoryRow(Ctx& c, const std::string& id) {
  return c.db().q1("SELECT * FROM categories WHERE id = ? AND org_id = ?", {id, c.org()});
}

Row requireCategory(Ctx& c, const std::string& id) {
  auto r = categoryRow(c, id);
  if (!r) notFound("Catégorie");
  return *r;
}

Row requireGroup(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM modifier_groups WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Groupe d'options");
  return *r;
}

Row requireOption(Ctx& c, const std::string& groupId, const std::string& optionId) {
  // The group is checked first, so an option under another organisation's group is not found
  // either.
  requireGroup(c, groupId);
  auto r = c.db().q1("SELECT * FROM modifier_options WHERE id = ? AND group_id = ?", {optionId, groupId});
  if (!r) notFound("Option");
  return *r;
}

Json menu(Ctx& c) { return buildMenu(c.db(), c.org(), MenuView::Full, ""); }

// Category bodies.
struct CategoryInput {
  std::string name;
  std::optional<std::string> imageUrl;
  double sortOrder;
};

// A blank image URL is stored as none. sortOrder is read with its last argument true and is
// dereferenced without a check.
CategoryInput readCategory(Ctx& c) {
  Body b = c.body();
  CategoryInput in;
  in.name = b.text("name", kNameMax, msg::kCategoryNameRequired);
  in.imageUrl = b.optStr("imageUrl");
  if (in.imageUrl) {
    *in.imageUrl = trim(*in.imageUrl);
    if (in.imageUrl->empty()) in.imageUrl.reset();
  }
  in.sortOrder = *b.numMsg("sortOrder", msg::kSortOrderInvalid, -1e12, true);
  return in;
}

// The category row is read after its items, and requireCategory still refuses an id that is gone.
Json categoryOut(Ctx& c, const std::string& id) {
  auto groups = groupsOf(c.db(), c.org());
  Json items = Json::array();
  for (auto& it : c.db().q("SELECT * FROM menu_items WHERE category_id = ? ORDER BY position, rowid", {id}))
    items.push_back(itemJson(c.db(), it, groups));
  return categoryJson(requireCategory(c, id), std::move(items));
}

Json createCategory(Ctx& c) {
  CategoryInput in = readCategory(c);
  std::string id = newId("cat");
  c.db().exec("INSERT INTO categories (id, org_id, name, image_url, sort_order, is_visible) VALUES (?, ?, ?, ?, ?, 1)",
              {id, c.org(), in.name, in.imageUrl, in.sortOrder});
  return categoryOut(c, id);
}

// The whole record is replaced: an absent picture is removed, and the visibility must be given.
Json updateCategory(Ctx& c) {
  Row cat = requireCategory(c, c.param("categoryId"));
  CategoryInput in = readCategory(c);
  // The visibility is read without a default.
  bool visible = c.body().boolean("isVisible");
  c.db().exec("UPDATE categories SET name = ?, image_url = ?, sort_order = ?, is_visible = ? WHERE id = ?",
              {in.name, in.imageUrl, in.sortOrder, visible, cat.s("id")});
  return categoryOut(c, cat.s("id"));
}

Json deleteCategory(Ctx& c) {
  Row cat = requireCategory(c, c.param("categoryId"));
  // Items are never moved or deleted with their category; a non-empty category is a conflict.
  if (c.db().scalar("SELECT COUNT(*) FROM menu_items WHERE category_id = ?", {cat.s("id")}) > 0)
    conflict(msg::kCategoryNotEmpty);
  c.db().exec("DELETE FROM categories WHERE id = ?", {cat.s("id")});
  return nullptr;
}

// Item bodies.
std::string readCategoryId(Ctx& c) {
  Body b = c.body();
  std::string id = b.str("categoryId", kNameMax);
  if (trim(id).empty()) bad(msg::kCategoryRequired);
  return requireCategory(c, id).s("id");
}

// An absent mediaType gives none, and any other value must be IMAGE or VIDEO.
std::optional<std::string> readMediaType(const Body& b) {
  if (!b.present("mediaType")) return std::nullopt;
  return b.oneOf("mediaType", {"IMAGE", "VIDEO"});
}

Json itemOut(Ctx& c, const std::string& id) {
  auto groups = groupsOf(c.db(), c.org());
  return itemJson(c.db(), requireItem(c, id), groups);
}

Json createItem(Ctx& c) {
  Body b = c.body();
  std::string categoryId = readCategoryId(c);
  std::string name = b.text("name", kNameMax, msg::kItemNameRequired);
  auto description = b.optStr("description");
  if (description) {
    *description = trim(*description);
    if (description->empty()) description.reset();
  }
  double price = *b.numMsg("price", msg::kPriceInvalid, 0, true);
  double packaging = b.numMsg("packagingPrice", msg::kPriceInvalid, 0, false).value_or(0);
  bool deliverable = b.optBool("isDeliverable").value_or(true);
  auto mediaUrl = b.optStr("mediaUrl");
  if (mediaUrl) {
    *mediaUrl = trim(*mediaUrl);
    if (mediaUrl->empty()) mediaUrl.reset();
  }
  auto mediaType = readMediaType(b);
  // A URL without a type defaults to IMAGE, and a type without a URL is dropped.
  if (mediaUrl && !mediaType) mediaType = "IMAGE";
  if (!mediaUrl) mediaType.reset();
  std::string id = newId("mit");
  // The item is appended to its category. With positions 0, 1 and 4 it gets 5, and the first item
  // gets 0.
  int64_t pos = c.db().scalar("SELECT COALESCE(MAX(position), -1) + 1 FROM menu_items WHERE category_id = ?", {categoryId});
  c.db().exec(
      "INSERT INTO menu_items (id, org_id, category_id, name, description, price, packaging_price, is_deliverable, "
      "media_url, media_type, is_available, position) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
      {id, c.org(), categoryId, name, description, price, packaging, deliverable, mediaUrl, mediaType, pos});
  return itemOut(c, id);
}

// Name, category and price must always be sent. The other fields keep their stored values when
// omitted.
Json updateItem(Ctx& c) {
  Row item = requireItem(c, c.param("itemId"));
  Body b = c.body();
  std::string categoryId = readCategoryId(c);
  std::string name = b.text("name", kNameMax, msg::kItemNameRequired);
  std::optional<std::string> description = item.os("description");
  if (b.has("description")) {
    auto d = b.optStr("description");
    // An empty or blank description clears the stored one.
    description = d && !trim(*d).empty() ? d : std::nullopt;
  }
  double price = *b.numMsg("price", msg::kPriceInvalid, 0, true);
  double packaging = b.numMsg("packagingPrice", msg::kPriceInvalid, 0, false).value_or(item.d("packaging_price"));
  bool deliverable = b.optBool("isDeliverable").value_or(item.b("is_deliverable"));
  bool available = b.optBool("isAvailable").value_or(item.b("is_available"));
  std::optional<std::string> mediaUrl = item.os("media_url"), mediaType = item.os("media_type");
  auto newType = readMediaType(b);
  // A blank mediaUrl clears the URL and its type. A new URL takes the type sent, or else the
  // stored type, or else IMAGE.
  if (b.present("mediaUrl")) {
    std::string u = trim(b.str("mediaUrl"));
    if (u.empty()) {
      mediaUrl.reset();
      mediaType.reset();
    } else {
      mediaUrl = u;
      mediaType = newType.value_or(mediaType.value_or("IMAGE"));
    }
  } else if (b.has("mediaType") && b.isNull("mediaType")) {
    mediaUrl.reset();
    mediaType.reset();
  } else if (newType && mediaUrl) {
    mediaType = newType;
  }
  int64_t pos = item.i("position");
  // A move appends the item at the end of its new category. The old category keeps a gap where the
  // item was.
  if (categoryId != item.s("category_id"))
    pos = c.db().scalar("SELECT COALESCE(MAX(position), -1) + 1 FROM menu_items WHERE category_id = ?", {categoryId});
  c.db().exec(
      "UPDATE menu_items SET category_id = ?, name = ?, description = ?, price = ?, packaging_price = ?, "
      "is_deliverable = ?, media_url = ?, media_type = ?, is_available = ?, position = ? WHERE id = ?",
      {categoryId, name, description, price, packaging, deliverable, mediaUrl, mediaType, available, pos, item.s("id")});
  return itemOut(c, item.s("id"));
}

Json deleteItem(Ctx& c) {
  Row item = requireItem(c, c.param("itemId"));
  std::string id = item.s("id");
  // Rows that refer to the item are removed before the item itself.
  c.db().exec("DELETE FROM item_modifiers WHERE item_id = ?", {id});
  deleteItemOverrides(c.db(), id);
  deleteRecipeLines(c.db(), "ITEM", id);
  c.db().exec("DELETE FROM menu_items WHERE id = ?", {id});
  return nullptr;
}

// Modifier groups.
Json groupOut(Ctx& c, const std::string& id, bool withItems) {
  Json g = groupJson(c.db(), requireGroup(c, id));
  if (withItems) {
    Json items = Json::array();
    for (auto& r : c.db().q(
             "SELECT m.id, m.name FROM item_modifiers a JOIN menu_items m ON m.id = a.item_id "
             "JOIN categories k ON k.id = m.category_id WHERE a.group_id = ? "
             "ORDER BY k.sort_order, k.rowid, m.position, m.rowid",
             {id}))
      items.push_back(Json{{"menuItemId", r.s("id")}, {"menuItem", Json{{"name", r.s("name")}}}});
    g["items"] = std::move(items);
  }
  return g;
}

// Builds each group separately, which costs several queries per group.
Json listGroups(Ctx& c) {
  Json out = Json::array();
  for (auto& g : c.db().q("SELECT id FROM modifier_groups WHERE org_id = ? ORDER BY rowid", {c.org()}))
    out.push_back(groupOut(c, g.s("id"), true));
  return out;
}

struct GroupInput {
  std::string name;
  bool required, multi;
  std::optional<int64_t> maxPer;
};

// Omitted flags default to false. maxPerOption is optional and bounded by 0 and 1000000.
GroupInput readGroup(Ctx& c) {
  Body b = c.body();
  GroupInput in;
  in.name = b.text("name", kNameMax, msg::kGroupNameRequired);
  in.required = b.optBool("required").value_or(false);
  in.multi = b.optBool("multiSelect").value_or(false);
  in.maxPer = b.optIntg("maxPerOption", 0, 1000000);
  return in;
}

Json createGroup(Ctx& c) {
  GroupInput in = readGroup(c);
  std::string id = newId("grp");
  c.db().exec(
      "INSERT INTO modifier_groups (id, org_id, name, required, multi_select, max_per_option) VALUES (?, ?, ?, ?, ?, ?)",
      {id, c.org(), in.name, in.required, in.multi, in.maxPer});
  return groupOut(c, id, false);
}

// A full replacement through readGroup, so omitted flags revert to false and an omitted
// maxPerOption is cleared.
Json updateGroup(Ctx& c) {
  Row g = requireGroup(c, c.param("groupId"));
  GroupInput in = readGroup(c);
  c.db().exec("UPDATE modifier_groups SET name = ?, required = ?, multi_select = ?, max_per_option = ? WHERE id = ?",
              {in.name, in.required, in.multi, in.maxPer, g.s("id")});
  return groupOut(c, g.s("id"), false);
}

Json deleteGroup(Ctx& c) {
  Row g = requireGroup(c, c.param("groupId"));
  std::string id = g.s("id");
  c.db().exec("DELETE FROM item_modifiers WHERE group_id = ?", {id});
  // The recipe lines are removed for each option while the option ids can still be read.
  for (auto& o : c.db().q("SELECT id FROM modifier_options WHERE group_id = ?", {id}))
    deleteRecipeLines(c.db(), "OPTION", o.s("id"));
  c.db().exec("DELETE FROM modifier_options WHERE group_id = ?", {id});
  c.db().exec("DELETE FROM modifier_groups WHERE id = ?", {id});
  return nullptr;
}

std::optional<std::string> readImageUrl(const Body& b) {
  auto u = b.optStr("imageUrl");
  if (u) {
    *u = trim(*u);
    if (u->empty()) u.reset();
  }
  return u;
}

// Not scoped by organisation; it is called only with an id that was just checked or created.
Json optionOut(Ctx& c, const std::string& id) {
  return optionJson(*c.db().q1("SELECT * FROM modifier_options WHERE id = ?", {id}));
}

Json addOption(Ctx& c) {
  Row g = requireGroup(c, c.param("groupId"));
  Body b = c.body();
  std::string name = b.text("name", kNameMax, msg::kOptionNameRequired);
  // The adjustment may be negative and defaults to 0.
  double adj = b.numMsg("priceAdjustment", msg::kAdjustmentInvalid, -1e12, false).value_or(0);
  auto image = readImageUrl(b);
  bool delivery = b.optBool("availableForDelivery").value_or(true);
  std::string id = newId("opt");
  int64_t next =
      c.db().scalar("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM modifier_options WHERE group_id = ?", {g.s("id")});
  c.db().exec(
      "INSERT INTO modifier_options (id, group_id, name, price_adjustment, image_url, available_for_delivery, "
      "is_available, sort_order) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
      {id, g.s("id"), name, adj, image, delivery, next});
  return optionOut(c, id);
}

// A partial update in which the name is validated only when sent. sort_order is never changed
// here.
Json updateOption(Ctx& c) {
  Row o = requireOption(c, c.param("groupId"), c.param("optionId"));
  Body b = c.body();
  std::string name = b.has("name") ? b.text("name", kNameMax, msg::kOptionNameRequired) : o.s("name");
  double adj = b.numMsg("priceAdjustment", msg::kAdjustmentInvalid, -1e12, false).value_or(o.d("price_adjustment"));
  std::optional<std::string> image = b.has("imageUrl") ? readImageUrl(b) : o.os("image_url");
  bool delivery = b.optBool("availableForDelivery").value_or(o.b("available_for_delivery"));
  bool available = b.optBool("isAvailable").value_or(o.b("is_available"));
  c.db().exec(
      "UPDATE modifier_options SET name = ?, price_adjustment = ?, image_url = ?, available_for_delivery = ?, "
      "is_available = ? WHERE id = ?",
      {name, adj, image, delivery, available, o.s("id")});
  return optionOut(c, o.s("id"));
}

Json deleteOption(Ctx& c) {
  Row o = requireOption(c, c.param("groupId"), c.param("optionId"));
  deleteRecipeLines(c.db(), "OPTION", o.s("id"));
  c.db().exec("DELETE FROM modifier_options WHERE id = ?", {o.s("id")});
  return nullptr;
}

// Assigning twice returns the existing order and adds nothing. A new group is appended, so
// existing orders 0 and 1 give 2.
Json assign(Ctx& c) {
  Row item = requireItem(c, c.param("itemId"));
  std::string groupId = c.body().str("modifierGroupId", kNameMax);
  Row g = requireGroup(c, groupId);
  auto existing =
      c.db().q1("SELECT sort_order FROM item_modifiers WHERE item_id = ? AND group_id = ?", {item.s("id"), g.s("id")});
  int64_t order;
  if (existing) {
    order = existing->i("sort_order");
  } else {
    order = c.db().scalar("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM item_modifiers WHERE item_id = ?", {item.s("id")});
    c.db().exec("INSERT INTO item_modifiers (item_id, group_id, sort_order) VALUES (?, ?, ?)",
                {item.s("id"), g.s("id"), order});
  }
  return Json{{"menuItemId", item.s("id")}, {"modifierGroupId", g.s("id")}, {"sortOrder", order}};
}

Json unassign(Ctx& c) {
  Row item = requireItem(c, c.param("itemId"));
  // The group id is not checked, so an unknown or foreign group deletes nothing and the call still
  // succeeds.
  c.db().exec("DELETE FROM item_modifiers WHERE item_id = ? AND group_id = ?", {item.s("id"), c.param("groupId")});
  return nullptr;
}

}  // namespace

Row requireItem(Ctx& c, const std::string& id) {
  auto r = c.db().q1("SELECT * FROM menu_items WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!r) notFound("Article");
  return *r;
}

// Store overrides are loaded only for the Store view. Public hides invisible categories, items
// whose own flag is off, and categories left empty. Full returns everything unfiltered.
Json buildMenu(Db& db, const std::string& orgId, MenuView view, const std::string& storeId) {
  auto groups = groupsOf(db, orgId);
  std::map<std::string, Override> overrides;
  if (view == MenuView::Store)
    for (auto& o : db.q("SELECT item_id, price, is_available FROM store_menu_overrides WHERE store_id = ?", {storeId}))
      overrides[o.s("item_id")] = Override{o.od("price"), o.ob("is_available")};
  Json out = Json::array();
  for (auto& cat : db.q("SELECT * FROM categories WHERE org_id = ? ORDER BY sort_order, rowid", {orgId})) {
    if (view == MenuView::Public && !cat.b("is_visible")) continue;
    Json items = Json::array();
    for (auto& it : db.q("SELECT * FROM menu_items WHERE category_id = ? ORDER BY position, rowid", {cat.s("id")})) {
      if (view == MenuView::Public && !it.b("is_available")) continue;
      auto ov = overrides.find(it.s("id"));
      items.push_back(itemJson(db, it, groups, ov == overrides.end() ? nullptr : &ov->second));
    }
    if (view == MenuView::Public && items.empty()) continue;
    out.push_back(categoryJson(cat, std::move(items)));
  }
  return out;
}

std::vector<RouteSpec> catalogueRoutes() {
  return {
      {Method::Get, "/menu", Access::Member, Env::Result, menu},
      {Method::Post, "/menu/categories", Access::Admin, Env::Result, keyed<createCategory>},
      {Method::Patch, "/menu/categories/{categoryId}", Access::Admin, Env::Result, updateCategory},
      {Method::Delete, "/menu/categories/{categoryId}", Access::Admin, Env::Result, deleteCategory},
      {Method::Post, "/menu/items", Access::Admin, Env::Result, keyed<createItem>},
      {Method::Patch, "/menu/items/{itemId}", Access::Admin, Env::Result, updateItem},
      {Method::Delete, "/menu/items/{itemId}", Access::Admin, Env::Result, deleteItem},
      {Method::Get, "/modifiers", Access::Member, Env::Result, listGroups},
      {Method::Post, "/modifiers", Access::Admin, Env::Result, keyed<createGroup>},
      {Method::Patch, "/modifiers/{groupId}", Access::Admin, Env::Result, updateGroup},
      {Method::Delete, "/modifiers/{groupId}", Access::Admin, Env::Result, deleteGroup},
      {Method::Post, "/modifiers/{groupId}/options", Access::Admin, Env::Result, keyed<addOption>},
      {Method::Patch, "/modifiers/{groupId}/options/{optionId}", Access::Admin, Env::Result, updateOption},
      {Method::Delete, "/modifiers/{groupId}/options/{optionId}", Access::Admin, Env::Result, deleteOption},
      {Method::Post, "/modifiers/items/{itemId}/assign", Access::Admin, Env::Result, assign},
      {Method::Delete, "/modifiers/items/{itemId}/assign/{groupId}", Access::Admin, Env::Result, unassign},
  };
}

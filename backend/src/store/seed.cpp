/*
 * Fills a migrated database with starting rows. It always adds a platform operator account that
 * belongs to no organization; then it either stops, adds a bare organization with one store, or
 * builds a full demo organization. The demo has stores, menu, modifier groups, pool tables, stock,
 * loyalty cards, message templates, a closed shift and several orders. A Seeder holds the
 * database, settings, secret and one timestamp, plus the current organization id, which
 * organization() sets and every org-scoped helper writes under. organization() must therefore run
 * before those helpers. The helpers return the ids of the rows they create, and later calls pass
 * those ids along to link rows. reseed empties every table before seeding, so it relies on the
 * caller's write transaction, as emptyAllTables does.
 */
#include "store/seed.hpp"

#include <map>
#include <nlohmann/json.hpp>

#include "domains/common.hpp"
#include "server/crypto.hpp"
#include "store/schema.hpp"

namespace {

using J = nlohmann::ordered_json;

// db, s and secret are references, so a Seeder must not outlive the objects it was built from. now
// is the created_at stamp used for users, organizations and stores. org stays empty until
// organization() is called; group, category, item, supplier, ingredient, customer, card, templ,
// movement and order all write that value as the row's org_id.
struct Seeder {
  Db& db;
  const Settings& s;
  const std::string& secret;
  Instant now;
  std::string org;

  // An empty orgId is stored as NULL. This is how the platform operator is created, and its email
  // then falls under the users_operator_email index, which applies only where org_id is NULL. The
  // email is stored trimmed, and emailKey(email) supplies the per-organization uniqueness key. An
  // empty pin becomes a NULL pin_key; SQLite treats NULLs as distinct in a unique index, so any
  // number of users can lack a pin. Otherwise pin_key is computed from the secret, the
  // organization and the pin.
  std::string user(const std::string& orgId, const std::string& name, const std::string& email,
                   const std::string& role, const std::string& password, const std::string& pin) {
    std::string id = newId("usr");
    db.exec(
        "INSERT INTO users (id, org_id, full_name, email, email_key, role, is_active, password_hash, pin_key, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?)",
        {id, orgId.empty() ? Arg(nullptr) : Arg(orgId), name, trim(email), emailKey(email), role,
         passwordHash(password, s.hashStrength), pin.empty() ? Arg(nullptr) : Arg(pinKey(secret, orgId, pin)), now});
    return id;
  }

  // Replaces the member org, so every later helper writes under this organization. Every key that
  // featureKeys() returns is switched on, and the config starts with two defaults that setConfig
  // can later extend. The slug comes from the workspace setting and is UNIQUE, so creating a
  // second organization from the same settings in one database would fail on that constraint.
  std::string organization(const std::string& name) {
    org = newId("org");
    J features = J::object();
    for (const auto& k : featureKeys()) features[k] = true;
    J config = {{"rewardThreshold", 10}, {"whatsappDailyLimit", 20}};
    db.exec(
        "INSERT INTO organizations (id, name, slug, is_active, features, branding, config, whatsapp_state, "
        "created_at) VALUES (?, ?, ?, 1, ?, ?, ?, 'disconnected', ?)",
        {org, name, s.workspace, features.dump(), defaultBranding(name).dump(), config.dump(), now});
    return org;
  }

  // Performs a shallow merge: top-level keys in values replace the stored ones, and all other
  // stored keys are kept. For example, a stored config of rewardThreshold 10 and
  // whatsappDailyLimit 20, merged with defaultStoreId and rewardThreshold, keeps
  // whatsappDailyLimit. A nested object in values replaces the stored one whole. The lookup
  // expects the organization row to exist.
  void setConfig(const J& values) {
    J c = parseStored(db.q1("SELECT config FROM organizations WHERE id = ?", {org})->s("config"), J::object());
    for (const auto& [k, v] : values.items()) c[k] = v;
    db.exec("UPDATE organizations SET config = ? WHERE id = ?", {c.dump(), org});
  }

  // hoursText is stored as the free-text opening_hours, while week is stored as JSON in
  // business_hours. The active flag lets an inactive store be seeded next to an active one.
  std::string store(const std::string& name, bool active, const std::string& address, const std::string& phone,
                    const std::string& hoursText, const J& week) {
    std::string id = newId("sto");
    db.exec(
        "INSERT INTO stores (id, org_id, name, address, phone, opening_hours, is_active, business_hours, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, org, name, address, phone, hoursText, active, week.dump(), now});
    return id;
  }

  // Builds seven entries, all open. Day 0 gets the Sunday times and days 1 to 6 get the weekday
  // times. For example, week("08:00", "23:00", "10:00", "22:00") gives day 0 from 10:00 to 22:00
  // and days 1 to 6 from 08:00 to 23:00.
  static J week(const std::string& weekdayOpen, const std::string& weekdayClose, const std::string& sundayOpen,
                const std::string& sundayClose) {
    J w = J::array();
    for (int d = 0; d < 7; ++d)
      w.push_back({{"dayOfWeek", d},
                   {"isOpen", true},
                   {"openTime", d == 0 ? sundayOpen : weekdayOpen},
                   {"closeTime", d == 0 ? sundayClose : weekdayClose}});
    return w;
  }

  // An empty maxPer is stored as NULL. A value, such as 2 for the supplements group, is stored as
  // max_per_option.
  std::string group(const std::string& name, bool required, bool multi, std::optional<int> maxPer) {
    std::string id = newId("grp");
    db.exec("INSERT INTO modifier_groups (id, org_id, name, required, multi_select, max_per_option) VALUES (?, ?, ?, ?, ?, ?)",
            {id, org, name, required, multi, maxPer ? Arg(*maxPer) : Arg(nullptr)});
    return id;
  }

  // sort_order is the number of options already in the group, so options are numbered 0, 1, 2 and
  // so on in the order they are created. In the demo's supplements group, the four options get 0
  // to 3. This relies on no option having been deleted from the group first.
  std::string option(const std::string& groupId, const std::string& name, double adj, bool delivery = true,
                     bool available = true) {
    std::string id = newId("opt");
    int64_t order = db.scalar("SELECT COUNT(*) FROM modifier_options WHERE group_id = ?", {groupId});
    db.exec(
        "INSERT INTO modifier_options (id, group_id, name, price_adjustment, image_url, available_for_delivery, "
        "is_available, sort_order) VALUES (?, ?, ?, ?, NULL, ?, ?, ?)",
        {id, groupId, name, adj, delivery, available, order});
    return id;
  }

  // sort_order is stored as a REAL, so the demo's spacing of 10, 20, 30 leaves room to insert
  // categories in between.
  std::string category(const std::string& name, double sortOrder, bool visible) {
    std::string id = newId("cat");
    db.exec("INSERT INTO categories (id, org_id, name, image_url, sort_order, is_visible) VALUES (?, ?, ?, NULL, ?, ?)",
            {id, org, name, sortOrder, visible});
    return id;
  }

  // position is the number of items already in the category, so items are numbered from 0 in
  // creation order. An empty description, media URL or media type is stored as NULL. Every seeded
  // item is stored as deliverable.
  std::string item(const std::string& cat, const std::string& name, double price, double packaging,
                   bool available = true, const std::string& description = "", const std::string& mediaUrl = "",
                   const std::string& mediaType = "") {
    std::string id = newId("mit");
    int64_t pos = db.scalar("SELECT COUNT(*) FROM menu_items WHERE category_id = ?", {cat});
    db.exec(
        "INSERT INTO menu_items (id, org_id, category_id, name, description, price, packaging_price, is_deliverable, "
        "media_url, media_type, is_available, position) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)",
        {id, org, cat, name, description.empty() ? Arg(nullptr) : Arg(description), price, packaging,
         mediaUrl.empty() ? Arg(nullptr) : Arg(mediaUrl), mediaType.empty() ? Arg(nullptr) : Arg(mediaType), available,
         pos});
    return id;
  }

  void assign(const std::string& itemId, const std::string& groupId) {
    // COALESCE with -1 gives the first group of an item sort_order 0, and each later group the
    // next number. The primary key on (item_id, group_id) means assigning the same group to the
    // same item twice fails.
    int64_t next = db.scalar("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM item_modifiers WHERE item_id = ?", {itemId});
    db.exec("INSERT INTO item_modifiers (item_id, group_id, sort_order) VALUES (?, ?, ?)", {itemId, groupId, next});
  }

  // The contact name and phone are stored as given, even when empty. Only an empty email or
  // address is turned into NULL.
  std::string supplier(const std::string& name, const std::string& contact, const std::string& phone,
                       const std::string& email, const std::string& address) {
    std::string id = newId("sup");
    db.exec("INSERT INTO suppliers (id, org_id, name, contact_name, phone, email, address) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id, org, name, contact, phone, email.empty() ? Arg(nullptr) : Arg(email),
             address.empty() ? Arg(nullptr) : Arg(address)});
    return id;
  }

  // name_key is the lowered name, and it is unique per organization. Two ingredients whose names
  // differ only in letter case therefore collide. An empty supplierId leaves the ingredient
  // without a supplier, as the demo does for its produced batter.
  std::string ingredient(const std::string& name, const std::string& family, const std::string& supplierId) {
    std::string id = newId("ing");
    db.exec("INSERT INTO ingredients (id, org_id, name, name_key, unit_family, supplier_id) VALUES (?, ?, ?, ?, ?, ?)",
            {id, org, name, lower(name), family, supplierId.empty() ? Arg(nullptr) : Arg(supplierId)});
    return id;
  }

  // owner_kind tells what owner_id points to: the demo uses ITEM for menu items and OPTION for
  // modifier options. The primary key allows one line per ingredient per owner.
  void recipe(const std::string& kind, const std::string& owner, const std::string& ing, double qty,
              const std::string& unit) {
    db.exec("INSERT INTO recipe_lines (owner_kind, owner_id, ingredient_id, quantity, unit) VALUES (?, ?, ?, ?, ?)",
            {kind, owner, ing, qty, unit});
  }

  void level(const std::string& storeId, const std::string& ing, double deltaBase, std::optional<double> unitCost) {
    // This is an upsert. The first call for a store and ingredient inserts the delta as the
    // starting quantity with a zero threshold; later calls add the delta to the stored quantity.
    // The stored unit cost is replaced only when a new one is passed, because COALESCE keeps the
    // old value when the incoming one is NULL.
    db.exec(
        "INSERT INTO stock_levels (store_id, ingredient_id, quantity_base, threshold_base, unit_cost_base) "
        "VALUES (?, ?, ?, 0, ?) ON CONFLICT (store_id, ingredient_id) DO UPDATE SET "
        "quantity_base = quantity_base + excluded.quantity_base, "
        "unit_cost_base = COALESCE(excluded.unit_cost_base, unit_cost_base)",
        {storeId, ing, deltaBase, unitCost});
  }

  // Writes the movement row, then applies the same base delta to the stock level. That keeps the
  // level's quantity equal to the sum of the seeded movements. The caller passes the base quantity
  // already converted: a 10 kg restock is passed as 10000, and a consumption is passed as a
  // negative base.
  void movement(const std::string& storeId, const std::string& ing, const std::string& type, double qty,
                const std::string& unit, double base, std::optional<double> cost, const std::string& supplierName,
                Instant at) {
    db.exec(
        "INSERT INTO stock_movements (id, org_id, store_id, ingredient_id, type, quantity, unit, quantity_base, "
        "total_cost, supplier_name, note, order_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?)",
        {newId("smv"), org, storeId, ing, type, qty, unit, base, cost,
         supplierName.empty() ? Arg(nullptr) : Arg(supplierName), at});
    // A unit cost is derived only from a priced inflow. For example, 20000 for a base of 10000
    // gives 2 per base unit. Consumption movements carry no cost and have a negative base, so they
    // leave the stored cost unchanged, and the base > 0 test also prevents division by zero.
    level(storeId, ing, base, cost && base > 0 ? std::optional<double>(*cost / base) : std::nullopt);
  }

  void threshold(const std::string& storeId, const std::string& ing, double base) {
    // A zero delta creates a row at quantity 0 when the ingredient has no level yet, and changes
    // nothing when it does. This guarantees the UPDATE below has a row to set; on its own, the
    // UPDATE would silently match nothing.
    level(storeId, ing, 0, std::nullopt);
    db.exec("UPDATE stock_levels SET threshold_base = ? WHERE store_id = ? AND ingredient_id = ?", {base, storeId, ing});
  }

  // The phone is stored unchanged as both the number and its key. The key is unique per
  // organization, so two customers with the same phone string cannot be seeded.
  std::string customer(const std::string& name, const std::string& phone) {
    std::string id = newId("cus");
    db.exec("INSERT INTO customers (id, org_id, full_name, phone_number, phone_key) VALUES (?, ?, ?, ?, ?)",
            {id, org, name, phone, phone});
    return id;
  }

  // The status is ASSIGNED when a customer is given and UNASSIGNED otherwise. The stamp count is
  // taken as given, not derived from the purchases. The purchases argument adds that many purchase
  // rows, each worth one point and 10000, spaced one minute apart from at: 3 purchases are stamped
  // at at, at + 60000 and at + 120000. An empty threshold is stored as NULL.
  std::string card(const std::string& code, const std::string& customerId, int stamps, std::optional<int> thresholdV,
                   int purchases, const std::string& staff, Instant at) {
    std::string id = newId("crd");
    db.exec(
        "INSERT INTO loyalty_cards (id, org_id, card_code, customer_id, status, current_stamp_count, reward_threshold, "
        "reward_count, whatsapp_queue_status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, NULL, ?)",
        {id, org, code, customerId.empty() ? Arg(nullptr) : Arg(customerId),
         customerId.empty() ? "UNASSIGNED" : "ASSIGNED", stamps, thresholdV ? Arg(*thresholdV) : Arg(nullptr), at});
    for (int k = 0; k < purchases; ++k)
      db.exec(
          "INSERT INTO purchases (id, org_id, card_id, amount, points, note, order_ref, created_by, created_at) "
          "VALUES (?, ?, ?, ?, 1, NULL, NULL, ?, ?)",
          {newId("pur"), org, id, 10000.0, staff, at + k * 60000});
    return id;
  }

  // The order argument becomes sort_order, and active sets is_active, so inactive templates can be
  // seeded next to active ones.
  void templ(const std::string& name, const std::string& emoji, const std::string& text, int order, bool active) {
    db.exec(
        "INSERT INTO notification_templates (id, org_id, name, emoji, default_text, sort_order, is_active) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {newId("tpl"), org, name, emoji, text, order, active});
  }

  // options defaults to an empty JSON array, so a Line written with only four values stores "[]"
  // as its options, matching the column default. price is the unit price with option adjustments
  // already included.
  struct Line {
    std::string itemId, name;
    double price;
    int qty;
    J options = J::array();
  };

  // Takes the next number from the organization's order_seq and stores it back. The reference pads
  // that number to at least four digits: seq 7 gives CMD-0007, and seq 12345 gives CMD-12345. The
  // total is packaging plus any delivery fee plus price times quantity for each line. A PAID order
  // gets paid_at equal to its creation time, and gets paid_shift_id only when a shift is given.
  std::string order(const std::string& type, const std::string& status, const std::string& payStatus,
                    const std::string& method, const J& payments, const std::string& customerName,
                    const std::string& phone, double packaging, std::optional<double> deliveryFee,
                    const std::string& address, const std::string& storeId, const std::string& shiftId,
                    const std::string& deviceId, const std::string& createdBy, Instant at,
                    const std::vector<Line>& lines, const std::string& origin) {
    int64_t seq = db.scalar("SELECT order_seq + 1 FROM organizations WHERE id = ?", {org});
    db.exec("UPDATE organizations SET order_seq = ? WHERE id = ?", {seq, org});
    char ref[32];
    std::snprintf(ref, sizeof ref, "CMD-%04lld", static_cast<long long>(seq));
    // A worked example is the demo's delivery order: 1000 packaging plus a 3000 fee plus 2 × 12500
    // gives a total of 29000.
    double total = packaging + deliveryFee.value_or(0);
    for (const auto& l : lines) total += l.price * l.qty;
    std::string id = newId("ord");
    // Empty strings for the method, address, shift, device or creator become NULL. An empty
    // payments array also becomes NULL, so an order paid by one method keeps its method in
    // payment_method. A split order keeps NULL there and lists its parts in payments.
    bool paid = payStatus == "PAID";
    db.exec(
        "INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, payment_method, "
        "payments, customer_name, customer_phone, total, packaging_total, delivery_fee, delivery_address, notes, "
        "store_id, shift_id, device_id, created_by, created_at, paid_at, paid_shift_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?)",
        {id, org, seq, ref, origin, type, status, payStatus, method.empty() ? Arg(nullptr) : Arg(method),
         payments.empty() ? Arg(nullptr) : Arg(payments.dump()), customerName, phone, total, packaging, deliveryFee,
         address.empty() ? Arg(nullptr) : Arg(address), storeId, shiftId.empty() ? Arg(nullptr) : Arg(shiftId),
         deviceId.empty() ? Arg(nullptr) : Arg(deviceId), createdBy.empty() ? Arg(nullptr) : Arg(createdBy), at,
         paid ? Arg(at) : Arg(nullptr), paid && !shiftId.empty() ? Arg(shiftId) : Arg(nullptr)});
    // Items are numbered from 0 in the order given, which is the order the order_items_order index
    // sorts them by. An order seeded as DELIVERED has every item marked ready.
    int pos = 0;
    for (const auto& l : lines)
      db.exec(
          "INSERT INTO order_items (id, order_id, position, kind, menu_item_id, name, price, quantity, options, "
          "subtotal, is_ready) VALUES (?, ?, ?, 'ITEM', ?, ?, ?, ?, ?, ?, ?)",
          {newId("itm"), id, pos++, l.itemId, l.name, l.price, l.qty, l.options.dump(), l.price * l.qty,
           status == "DELIVERED"});
    return id;
  }
};

// The snapshot of a chosen option that goes into an order line's options JSON: its id, name and
// price adjustment at the time of the order.
J optionJson(const std::string& id, const std::string& name, double adj) {
  return J{{"id", id}, {"name", name}, {"priceAdjustment", adj}};
}

// Times are set relative to yesterday's local midnight, computed from today's local date and the
// configured UTC offset. at(h, m) adds hours and minutes in milliseconds: at(12, 10) is y +
// 43200000 + 600000. The orders still open use now instead, so they are always recent.
void seedDemo(Seeder& sd, const std::string& dateToday) {
  Db& db = sd.db;
  const Settings& s = sd.s;
  Instant now = sd.now;
  int offset = s.utcOffsetMinutes;
  Instant todayStart = localDayStart(dateToday, offset);
  Instant y = todayStart - 86400000;  // yesterday, local midnight
  auto at = [&](int h, int m) { return y + h * 3600000LL + m * 60000LL; };

  // This must come first: every later helper writes under the organization id that this call sets.
  std::string org = sd.organization("Crêperie du Port");
  // The account credentials come from settings, not from this code. Only the staff id is used
  // again below, to link stores, cards and the shift.
  std::string admin = sd.user(org, "Hery Admin", s.seedAdminEmail, "ADMIN", s.seedAdminPassword, s.seedAdminPin);
  std::string staff = sd.user(org, "Lova Caisse", s.seedStaffEmail, "STAFF", s.seedStaffPassword, s.seedStaffPin);
  (void)admin;

  // The first store is active and the second is created inactive, so both states are present in
  // the demo.
  std::string analakely = sd.store("Analakely", true, "Rue Rainandriamampandry, Analakely, Antananarivo",
                                   "+261 34 00 111 22", "Lun–sam 8h–23h, dim 10h–22h",
                                   Seeder::week("08:00", "23:00", "10:00", "22:00"));
  std::string ivandry = sd.store("Ivandry", false, "Route des Hydrocarbures, Ivandry", "+261 34 00 333 44",
                                 "Tous les jours 9h–21h", Seeder::week("09:00", "21:00", "09:00", "21:00"));
  // The closed date is the first four characters of today's date, its year, followed by a fixed
  // month and day. It therefore always falls in the current year.
  db.exec("INSERT INTO store_closed_dates (store_id, date, reason) VALUES (?, ?, ?)",
          {analakely, dateToday.substr(0, 4) + "-12-25", "Noël"});
  // Links the staff user to both stores, including the inactive one.
  for (const auto& st : {analakely, ivandry})
    db.exec("INSERT INTO store_users (store_id, user_id) VALUES (?, ?)", {st, staff});

  // These keys are merged over the organization's default config. defaultStoreId points at the
  // active store, and keys that are already present, such as rewardThreshold, are overwritten with
  // the same value.
  sd.setConfig({{"defaultStoreId", analakely},
                {"rewardThreshold", 10},
                {"rewardLabel", "1 crêpe offerte"},
                {"whatsappTemplate", "Bonjour {{name}} ! Voici votre carte de fidélité : {{url}} (code {{code}})"},
                {"purchaseTemplate",
                 "Merci {{name}} ! {{points}}/{{threshold}} tampons, encore {{remaining}} avant votre cadeau."},
                {"rewardTemplate", "Bravo {{name}} ! Votre cadeau vous attend : {{url}}"},
                {"whatsappDailyLimit", 20},
                {"qrInstructions", "Présentez ce QR code à chaque passage en caisse."},
                {"krvWhatsappNumber", "+261340000000"},
                {"loyaltyAutoEnabled", false},
                {"deliveryFee", 3000},
                {"minimumDeliveryAmount", 10000},
                {"tableGraceMinutes", 10},
                {"tableMinimumMinutes", 30},
                {"tableLongSessionThreshold", 30000},
                {"tableLongSessionDurationMinutes", 120}});

  // Option groups.
  std::string galette = sd.group("Galette", true, false, std::nullopt);
  // The first option of each group gets sort_order 0, in the order it is created here.
  std::string froment = sd.option(galette, "Froment", 0);
  std::string sarrasin = sd.option(galette, "Sarrasin", 500);
  std::string taille = sd.group("Taille", true, false, std::nullopt);
  sd.option(taille, "Petit", 0);
  std::string grand = sd.option(taille, "Grand", 2000);
  // An optional group that allows several choices, at most 2 of each option. Its options below
  // also cover an option that cannot be delivered and one that is unavailable.
  std::string supp = sd.group("Suppléments", false, true, 2);
  sd.option(supp, "Chantilly", 1000);
  sd.option(supp, "Banane", 1500);
  // Created with delivery turned off, while staying available.
  sd.option(supp, "Boule de glace", 2000, false);
  // Created deliverable but unavailable.
  sd.option(supp, "Noix de coco", 1000, true, false);
  std::string garnitures = sd.group("Garnitures", true, true, std::nullopt);
  sd.option(garnitures, "Fromage râpé", 0);
  sd.option(garnitures, "Œuf", 1000);
  sd.option(garnitures, "Champignons", 1500);
  sd.option(garnitures, "Saumon fumé", 4000, true, false);

  // Categories and items.
  std::string salees = sd.category("Crêpes salées", 10, true);
  // Items in this category carry 500 packaging each. The assigned group is required, so an order
  // for this item needs one of its options.
  std::string complete = sd.item(salees, "Complète", 12000, 500, true, "Jambon, œuf, fromage");
  sd.assign(complete, galette);
  std::string fromage = sd.item(salees, "Fromage", 9000, 500);
  std::string composee = sd.item(salees, "Galette composée", 10000, 500, true, "Galette et garnitures au choix");
  sd.assign(composee, galette);
  sd.assign(composee, garnitures);
  std::string sucrees = sd.category("Crêpes sucrées", 20, true);
  std::string sucre = sd.item(sucrees, "Sucre", 5000, 300);
  sd.assign(sucre, supp);
  std::string chocolat = sd.item(sucrees, "Chocolat", 7000, 300);
  sd.assign(chocolat, supp);
  // Created unavailable, and given no modifier group.
  sd.item(sucrees, "Caramel beurre salé", 8000, 300, false);
  std::string boissons = sd.category("Boissons", 30, true);
  std::string coca = sd.item(boissons, "Coca 33 cl", 3000, 0);
  std::string jus = sd.item(boissons, "Jus frais", 5000, 0);
  sd.assign(jus, taille);
  // This item has a media link and the VIDEO media type, and it is later made unavailable at the
  // second store through an override.
  std::string cafe = sd.item(boissons, "Café", 2500, 0, true, "", "https://media.creperie-du-port.test/cafe.mp4", "VIDEO");
  // The whole category is hidden, even though its item is available.
  std::string noel = sd.category("Menu de Noël", 40, false);
  sd.item(noel, "Crêpe de Noël", 15000, 500);
  std::string glaces = sd.category("Glaces", 50, true);
  sd.item(glaces, "Coupe glacée", 6000, 0, false);

  // Each override sets one column and leaves the other NULL. One changes only the price at the
  // first store; the other changes only availability at the second store.
  db.exec("INSERT INTO store_menu_overrides (store_id, item_id, price, is_available) VALUES (?, ?, 9500, NULL)",
          {analakely, fromage});
  db.exec("INSERT INTO store_menu_overrides (store_id, item_id, price, is_available) VALUES (?, ?, NULL, 0)",
          {ivandry, cafe});

  // Billiard tables (Analakely only).
  auto table = [&](const std::string& name, const J& tiers) {
    db.exec("INSERT INTO pool_tables (id, org_id, store_id, name, tiers, is_active) VALUES (?, ?, ?, ?, ?, 1)",
            {newId("tbl"), org, analakely, name, tiers.dump()});
  };
  table("Table 1", J::array({{{"hours", 1}, {"totalPrice", 10000}}, {{"hours", 2}, {"totalPrice", 18000}}}));
  table("Table 2", J::array({{{"hours", 1}, {"totalPrice", 10000}},
                             {{"hours", 2}, {"totalPrice", 18000}},
                             {{"hours", 3}, {"totalPrice", 25000}}}));
  table("Table VIP", J::array({{{"hours", 1}, {"totalPrice", 15000}}}));

  // Stock.
  std::string grossiste =
      sd.supplier("Grossiste Analakely", "M. Rabe", "+261 34 12 345 67", "commandes@grossiste.test", "Analakely");
  std::string import = sd.supplier("Boissons Import", "Mme Voahangy", "+261 32 98 765 43", "", "");
  std::string farine = sd.ingredient("Farine de froment", "MASS", grossiste);
  std::string farineS = sd.ingredient("Farine de sarrasin", "MASS", grossiste);
  std::string sucreI = sd.ingredient("Sucre", "MASS", grossiste);
  std::string chocoI = sd.ingredient("Chocolat", "MASS", grossiste);
  std::string lait = sd.ingredient("Lait", "VOLUME", grossiste);
  std::string oeufs = sd.ingredient("Œufs", "COUNT", grossiste);
  std::string cocaI = sd.ingredient("Coca 33 cl", "COUNT", import);
  // Has no supplier because the batter is produced in-house from the components listed below.
  std::string pate = sd.ingredient("Pâte à crêpe", "VOLUME", "");
  // Each component is stated per 1 l of batter, which is the per_quantity and per_unit fixed in
  // the statement.
  auto component = [&](const std::string& c, double qty, const std::string& unit) {
    db.exec(
        "INSERT INTO ingredient_components (parent_id, component_id, per_quantity, per_unit, quantity, unit) "
        "VALUES (?, ?, 1, 'l', ?, ?)",
        {pate, c, qty, unit});
  };
  // Per litre, the batter uses 250 g of wheat flour, 4 eggs and 500 ml of milk. Producing 2000 ml
  // below therefore consumes 500 g, 8 eggs and 1000 ml, exactly two litres' worth.
  component(farine, 250, "g");
  component(oeufs, 4, "pc");
  component(lait, 500, "ml");
  sd.recipe("ITEM", sucre, pate, 150, "ml");
  sd.recipe("ITEM", sucre, sucreI, 20, "g");
  sd.recipe("ITEM", chocolat, pate, 150, "ml");
  sd.recipe("ITEM", chocolat, chocoI, 30, "g");
  sd.recipe("ITEM", complete, pate, 150, "ml");
  sd.recipe("ITEM", complete, oeufs, 1, "pc");
  sd.recipe("ITEM", complete, farineS, 30, "g");
  sd.recipe("ITEM", coca, cocaI, 1, "pc");
  // Choosing the buckwheat option adds its own flour on top of the item's recipe. The OPTION kind
  // ties this line to the option instead of to an item.
  sd.recipe("OPTION", sarrasin, farineS, 40, "g");

  // Restocks happen at 9:00 yesterday. Each one sets a unit cost: for example, 20000 for 10000
  // base units of flour gives 2 per unit.
  Instant restockAt = at(9, 0);
  sd.movement(analakely, farine, "RESTOCK", 10, "kg", 10000, 20000, "Grossiste Analakely", restockAt);
  sd.movement(analakely, oeufs, "RESTOCK", 60, "pc", 60, 36000, "Grossiste Analakely", restockAt);
  sd.movement(analakely, lait, "RESTOCK", 12, "l", 12000, 36000, "Grossiste Analakely", restockAt);
  sd.movement(analakely, sucreI, "RESTOCK", 5, "kg", 5000, 20000, "Grossiste Analakely", restockAt);
  sd.movement(analakely, chocoI, "RESTOCK", 1, "kg", 1000, 30000, "Grossiste Analakely", restockAt);
  sd.movement(analakely, cocaI, "RESTOCK", 48, "pc", 48, 72000, "Boissons Import", restockAt);
  // Production is stamped one minute after the restocks, so the stock is already in place when the
  // production draws on it.
  Instant prodAt = restockAt + 60000;
  sd.movement(analakely, pate, "PRODUCTION_YIELD", 2000, "ml", 2000, std::nullopt, "", prodAt);
  sd.movement(analakely, farine, "PRODUCTION_CONSUME", 500, "g", -500, std::nullopt, "", prodAt);
  sd.movement(analakely, oeufs, "PRODUCTION_CONSUME", 8, "pc", -8, std::nullopt, "", prodAt);
  sd.movement(analakely, lait, "PRODUCTION_CONSUME", 1000, "ml", -1000, std::nullopt, "", prodAt);
  // Against the levels the movements leave (flour 9500, eggs 52, milk 11000, chocolate 1000, cola
  // 48, batter 2000), chocolate is the only one that starts below its threshold: 1000 against
  // 1500.
  sd.threshold(analakely, farine, 2000);
  sd.threshold(analakely, oeufs, 12);
  sd.threshold(analakely, lait, 3000);
  sd.threshold(analakely, chocoI, 1500);
  sd.threshold(analakely, cocaI, 24);
  sd.threshold(analakely, pate, 1000);

  // Loyalty.
  Instant cardsAt = y - 30LL * 86400000;
  // The cards cover several states: partly stamped, at the organization threshold of 10,
  // unassigned, and one with its own threshold of 8 that is already met. Their creation times are
  // one second apart, so they keep a fixed order by created_at.
  sd.card("KR-DEMO001", sd.customer("Rakoto Jean", "+261340000001"), 3, std::nullopt, 3, staff, cardsAt);
  sd.card("KR-DEMO002", sd.customer("Rasoa Marie", "+261320000002"), 10, std::nullopt, 10, staff, cardsAt + 1000);
  sd.card("KR-DEMO003", "", 0, std::nullopt, 0, staff, cardsAt + 2000);
  sd.card("KR-DEMO004", sd.customer("Randria Paul", "+261330000004"), 8, 8, 8, staff, cardsAt + 3000);

  // Message types.
  sd.templ("Promo du jour", "🎉", "Aujourd'hui, la 2e crêpe sucrée est à moitié prix !", 0, true);
  // The third template below is created inactive, so both states appear.
  sd.templ("Fermeture exceptionnelle", "📢", "Nous serons exceptionnellement fermés demain.", 1, true);
  sd.templ("Offre de Noël", "🎄", "Joyeux Noël ! Une crêpe de Noël achetée, un chocolat chaud offert.", 2, false);

  // Device, yesterday's shift and its orders.
  std::string device = newId("dev");
  // The shift below references this device through a foreign key, so the device must be inserted
  // first.
  db.exec("INSERT INTO devices (id, org_id, store_id, device_key, name, created_at) VALUES (?, ?, ?, ?, ?, ?)",
          {device, org, analakely, "seed-device-1", "Caisse démo", at(7, 55)});
  // The closing figures match the cash activity: 50000 opening cash, plus 12000 from the cash
  // order, plus the 5000 cash part of the split order, minus the 20000 cash taken out, gives
  // 47000. The recorded 46500 is therefore 500 short, which is the -500 variance.
  std::string shift = newId("shf");
  // The shift is inserted already CLOSED. The closed-shift triggers fire only on UPDATE, so this
  // insert and the paid orders inserted afterwards with this shift as paid_shift_id are accepted.
  // Any later update to the shift, or to those orders' guarded columns, is aborted.
  db.exec(
      "INSERT INTO shifts (id, org_id, store_id, device_id, opened_by, opening_cash, closing_cash, cash_variance, "
      "status, opened_at, closed_at) VALUES (?, ?, ?, ?, ?, 50000, 46500, -500, 'CLOSED', ?, ?)",
      {shift, org, analakely, device, staff, at(8, 0), at(22, 0)});
  // This is the 20000 cash withdrawal counted in the shift's closing figures.
  db.exec("INSERT INTO cash_movements (id, shift_id, type, amount, reason, created_at) VALUES (?, ?, 'OUT', 20000, ?, ?)",
          {newId("mov"), shift, "Achat de citrons", at(15, 0)});

  // This is the first order, so it takes reference CMD-0001. It is paid in cash, 12000, to the
  // closed shift.
  sd.order("ON_SITE", "DELIVERED", "PAID", "CASH", J::array(), "Client", "-", 0, std::nullopt, "", analakely, shift,
           device, staff, at(12, 10), {{complete, "Complète", 12000, 1, J::array({optionJson(froment, "Froment", 0)})}},
           "TILL");
  // A split payment leaves payment_method NULL and lists its parts instead. The parts add up to
  // the order total: 600 packaging plus 2 × 5000 is 10600, which equals 5000 plus 5600.
  sd.order("TAKEAWAY", "DELIVERED", "PAID", "",
           J::array({{{"method", "CASH"}, {"amount", 5000}}, {{"method", "MVOLA"}, {"amount", 5600}}}), "Client", "-",
           600, std::nullopt, "", analakely, shift, device, staff, at(13, 25), {{sucre, "Sucre", 5000, 2}}, "TILL");
  // Paid by card, for a total of 7000 plus 3000, which is 10000.
  sd.order("ON_SITE", "DELIVERED", "PAID", "CARD", J::array(), "Client", "-", 0, std::nullopt, "", analakely, shift,
           device, staff, at(19, 40), {{chocolat, "Chocolat", 7000, 1}, {coca, "Coca 33 cl", 3000, 1}}, "TILL");
  // Unpaid, not linked to any shift, and created 30 minutes before now, so it is among today's
  // open orders. The line price of 7000 already includes the large size's 2000 adjustment on the
  // 5000 base price.
  sd.order("ON_SITE", "PENDING", "UNPAID", "", J::array(), "Table du fond", "-", 0, std::nullopt, "", analakely, "",
           device, staff, now - 30 * 60000, {{jus, "Jus frais", 7000, 1, J::array({optionJson(grand, "Grand", 2000)})}},
           "TILL");
  // A web delivery order with no device and no creator. The line price of 12500 is 12000 plus the
  // 500 buckwheat adjustment, and the total comes to 29000.
  sd.order("DELIVERY", "PENDING", "UNPAID", "", J::array(), "Miora", "+261341112233", 1000, 3000.0,
           "Lot IVG 12, Behoririka", analakely, "", "", "", now - 10 * 60000,
           {{complete, "Complète", 12500, 2, J::array({optionJson(sarrasin, "Sarrasin", 500)})}}, "WEB");
}

}  // namespace

// Always creates the platform operator first. which equal to none stops there, and which equal to
// bare adds one organization, one active store and a minimal config. Any other value builds the
// full demo. Today's date is worked out from now and the configured offset, so the demo's times
// follow the local day.
void seedData(Db& db, const Settings& s, const std::string& secret, const std::string& which, Instant now) {
  // The organization id starts empty, so the operator created next is stored without an
  // organization.
  Seeder sd{db, s, secret, now, ""};
  sd.user("", "Opérateur plateforme", s.seedOperatorEmail, "SUPER_ADMIN", s.seedOperatorPassword, "");
  // With none, only the operator account exists afterwards.
  if (which == "none") return;
  std::string today = localDate(now, s.utcOffsetMinutes);
  if (which == "bare") {
    std::string org = sd.organization("Crêperie du Port");
    std::string st = sd.store("Analakely", true, "Rue Rainandriamampandry, Analakely, Antananarivo",
                              "+261 34 00 111 22", "Lun–sam 8h–23h, dim 10h–22h",
                              Seeder::week("08:00", "23:00", "10:00", "22:00"));
    // The bare config points defaultStoreId at the only store it creates.
    sd.setConfig({{"defaultStoreId", st}, {"rewardThreshold", 10}});
    return;
  }
  // Every which value other than none and bare reaches this line.
  seedDemo(sd, today);
}

// Empties every table and then seeds. Both steps must run inside one caller-held write
// transaction: the foreign-key deferral set while emptying lasts only until that transaction ends,
// and the new rows must be in place before the checks run at commit.
void reseed(Db& db, const Settings& s, const std::string& secret, const std::string& which, Instant now) {
  emptyAllTables(db);
  seedData(db, s, secret, which, now);
}

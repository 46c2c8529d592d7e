#include "store/schema.hpp"

#include <string>
#include <vector>

namespace {

// Entry i takes a database from version i to version i + 1. A new database at user_version 0 runs
// all eight entries; a database at version 5 runs only the entries at indexes 5, 6 and 7. One
// entry can hold several statements because it runs as a script. The order matters: later entries
// drop, alter or re-index tables and indexes that earlier entries created.
const std::vector<std::string> kMigrations = {
    // Version 1: the full schema.
    R"SQL(
CREATE TABLE organizations (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, slug TEXT NOT NULL UNIQUE, custom_domain TEXT UNIQUE,
  is_active INTEGER NOT NULL DEFAULT 1, features TEXT NOT NULL DEFAULT '{}', branding TEXT NOT NULL DEFAULT '{}',
  config TEXT NOT NULL DEFAULT '{}', org_hours TEXT NOT NULL DEFAULT '{"hours":[],"closedDates":[]}',
  whatsapp_state TEXT NOT NULL DEFAULT 'disconnected', whatsapp_fail INTEGER NOT NULL DEFAULT 0,
  order_seq INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE TABLE users (
  id TEXT PRIMARY KEY, org_id TEXT REFERENCES organizations(id), full_name TEXT NOT NULL, email TEXT NOT NULL,
  email_key TEXT NOT NULL, role TEXT NOT NULL, is_active INTEGER NOT NULL DEFAULT 1, password_hash TEXT NOT NULL,
  pin_key TEXT, created_at INTEGER NOT NULL);
CREATE UNIQUE INDEX users_org_email ON users(org_id, email_key);
CREATE UNIQUE INDEX users_org_pin ON users(org_id, pin_key);
CREATE UNIQUE INDEX users_operator_email ON users(email_key) WHERE org_id IS NULL;
CREATE TABLE auth_sessions (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id), created_at INTEGER NOT NULL, revoked_at INTEGER);
CREATE TABLE auth_tokens (
  hash TEXT PRIMARY KEY, session_id TEXT NOT NULL REFERENCES auth_sessions(id), kind TEXT NOT NULL,
  expires_at INTEGER NOT NULL, revoked_at INTEGER);
CREATE INDEX auth_tokens_session ON auth_tokens(session_id);
CREATE TABLE stores (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), name TEXT NOT NULL, address TEXT,
  phone TEXT, opening_hours TEXT, is_active INTEGER NOT NULL DEFAULT 1, business_hours TEXT NOT NULL DEFAULT '[]',
  created_at INTEGER NOT NULL);
CREATE TABLE store_closed_dates (
  store_id TEXT NOT NULL REFERENCES stores(id), date TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (store_id, date));
CREATE TABLE store_users (
  store_id TEXT NOT NULL REFERENCES stores(id), user_id TEXT NOT NULL REFERENCES users(id),
  PRIMARY KEY (store_id, user_id));
CREATE TABLE devices (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), store_id TEXT NOT NULL REFERENCES stores(id),
  device_key TEXT NOT NULL, name TEXT NOT NULL, created_at INTEGER NOT NULL,
  UNIQUE (org_id, device_key), UNIQUE (org_id, name));
CREATE TABLE shifts (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), store_id TEXT NOT NULL REFERENCES stores(id),
  device_id TEXT NOT NULL REFERENCES devices(id), opened_by TEXT NOT NULL REFERENCES users(id),
  opening_cash REAL NOT NULL, closing_cash REAL, cash_variance REAL, status TEXT NOT NULL,
  opened_at INTEGER NOT NULL, closed_at INTEGER);
CREATE UNIQUE INDEX shifts_open_device ON shifts(device_id) WHERE status = 'OPEN';
CREATE TABLE cash_movements (
  id TEXT PRIMARY KEY, shift_id TEXT NOT NULL REFERENCES shifts(id), type TEXT NOT NULL, amount REAL NOT NULL,
  reason TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE orders (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), seq INTEGER NOT NULL,
  reference TEXT NOT NULL, origin TEXT NOT NULL, type TEXT NOT NULL, status TEXT NOT NULL,
  payment_status TEXT NOT NULL, payment_method TEXT, payments TEXT, customer_name TEXT NOT NULL,
  customer_phone TEXT NOT NULL, total REAL NOT NULL, packaging_total REAL NOT NULL DEFAULT 0, delivery_fee REAL,
  delivery_address TEXT, notes TEXT, store_id TEXT REFERENCES stores(id), shift_id TEXT REFERENCES shifts(id),
  device_id TEXT REFERENCES devices(id), created_by TEXT REFERENCES users(id), created_at INTEGER NOT NULL,
  paid_at INTEGER, paid_shift_id TEXT REFERENCES shifts(id), UNIQUE (org_id, reference));
CREATE INDEX orders_org_created ON orders(org_id, created_at);
CREATE TABLE order_items (
  id TEXT PRIMARY KEY, order_id TEXT NOT NULL REFERENCES orders(id), position INTEGER NOT NULL, kind TEXT NOT NULL,
  menu_item_id TEXT, name TEXT NOT NULL, price REAL NOT NULL, quantity INTEGER NOT NULL,
  options TEXT NOT NULL DEFAULT '[]', subtotal REAL NOT NULL, is_ready INTEGER NOT NULL DEFAULT 0);
CREATE INDEX order_items_order ON order_items(order_id, position);
CREATE TABLE idempotency_keys (
  org_id TEXT NOT NULL, key TEXT NOT NULL, route TEXT NOT NULL, order_id TEXT NOT NULL, created_at INTEGER NOT NULL,
  PRIMARY KEY (org_id, key));
CREATE TABLE categories (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), name TEXT NOT NULL, image_url TEXT,
  sort_order REAL NOT NULL DEFAULT 0, is_visible INTEGER NOT NULL DEFAULT 1);
CREATE TABLE menu_items (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id),
  category_id TEXT NOT NULL REFERENCES categories(id), name TEXT NOT NULL, description TEXT,
  price REAL NOT NULL, packaging_price REAL NOT NULL DEFAULT 0, is_deliverable INTEGER NOT NULL DEFAULT 1,
  media_url TEXT, media_type TEXT, is_available INTEGER NOT NULL DEFAULT 1, position INTEGER NOT NULL);
CREATE TABLE modifier_groups (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), name TEXT NOT NULL,
  required INTEGER NOT NULL DEFAULT 0, multi_select INTEGER NOT NULL DEFAULT 0, max_per_option INTEGER);
CREATE TABLE modifier_options (
  id TEXT PRIMARY KEY, group_id TEXT NOT NULL REFERENCES modifier_groups(id), name TEXT NOT NULL,
  price_adjustment REAL NOT NULL DEFAULT 0, image_url TEXT, available_for_delivery INTEGER NOT NULL DEFAULT 1,
  is_available INTEGER NOT NULL DEFAULT 1, sort_order INTEGER NOT NULL);
CREATE TABLE item_modifiers (
  item_id TEXT NOT NULL REFERENCES menu_items(id), group_id TEXT NOT NULL REFERENCES modifier_groups(id),
  sort_order INTEGER NOT NULL, PRIMARY KEY (item_id, group_id));
CREATE TABLE store_menu_overrides (
  store_id TEXT NOT NULL REFERENCES stores(id), item_id TEXT NOT NULL REFERENCES menu_items(id), price REAL,
  is_available INTEGER, PRIMARY KEY (store_id, item_id));
CREATE TABLE pool_tables (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), store_id TEXT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL, tiers TEXT NOT NULL DEFAULT '[]', is_active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE table_sessions (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id),
  table_id TEXT NOT NULL REFERENCES pool_tables(id), order_id TEXT NOT NULL REFERENCES orders(id),
  status TEXT NOT NULL, started_at INTEGER NOT NULL, ended_at INTEGER, expected_duration_minutes INTEGER NOT NULL,
  billed_price REAL, auto_order INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX table_sessions_running ON table_sessions(table_id) WHERE status = 'RUNNING';
CREATE TABLE queue_entries (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), store_id TEXT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL, phone TEXT, party_size INTEGER, note TEXT, expected_duration_minutes INTEGER NOT NULL,
  status TEXT NOT NULL, order_id TEXT REFERENCES orders(id), created_at INTEGER NOT NULL);
CREATE TABLE reservations (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), store_id TEXT NOT NULL REFERENCES stores(id),
  name TEXT NOT NULL, phone TEXT, party_size INTEGER, reserved_for INTEGER NOT NULL, note TEXT,
  expected_duration_minutes INTEGER NOT NULL, status TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE suppliers (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), name TEXT NOT NULL, contact_name TEXT,
  phone TEXT, email TEXT, address TEXT);
CREATE TABLE ingredients (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), name TEXT NOT NULL, name_key TEXT NOT NULL,
  unit_family TEXT NOT NULL, supplier_id TEXT REFERENCES suppliers(id), UNIQUE (org_id, name_key));
CREATE TABLE recipe_lines (
  owner_kind TEXT NOT NULL, owner_id TEXT NOT NULL, ingredient_id TEXT NOT NULL REFERENCES ingredients(id),
  quantity REAL NOT NULL, unit TEXT NOT NULL, PRIMARY KEY (owner_kind, owner_id, ingredient_id));
CREATE TABLE ingredient_components (
  parent_id TEXT NOT NULL REFERENCES ingredients(id), component_id TEXT NOT NULL REFERENCES ingredients(id),
  per_quantity REAL NOT NULL, per_unit TEXT NOT NULL, quantity REAL NOT NULL, unit TEXT NOT NULL,
  PRIMARY KEY (parent_id, component_id));
CREATE TABLE stock_levels (
  store_id TEXT NOT NULL REFERENCES stores(id), ingredient_id TEXT NOT NULL REFERENCES ingredients(id),
  quantity_base REAL NOT NULL DEFAULT 0, threshold_base REAL NOT NULL DEFAULT 0, unit_cost_base REAL,
  PRIMARY KEY (store_id, ingredient_id));
CREATE TABLE stock_movements (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), store_id TEXT NOT NULL REFERENCES stores(id),
  ingredient_id TEXT NOT NULL REFERENCES ingredients(id), type TEXT NOT NULL, quantity REAL, unit TEXT,
  quantity_base REAL NOT NULL, total_cost REAL, supplier_name TEXT, note TEXT, order_id TEXT,
  created_at INTEGER NOT NULL);
CREATE TABLE customers (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), full_name TEXT NOT NULL,
  phone_number TEXT NOT NULL, phone_key TEXT NOT NULL, UNIQUE (org_id, phone_key));
CREATE TABLE loyalty_cards (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), card_code TEXT NOT NULL UNIQUE,
  customer_id TEXT REFERENCES customers(id), status TEXT NOT NULL, current_stamp_count INTEGER NOT NULL DEFAULT 0,
  reward_threshold INTEGER, reward_count INTEGER NOT NULL DEFAULT 0, whatsapp_queue_status TEXT,
  created_at INTEGER NOT NULL);
CREATE TABLE purchases (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id),
  card_id TEXT NOT NULL REFERENCES loyalty_cards(id), amount REAL NOT NULL, points INTEGER NOT NULL, note TEXT,
  order_ref TEXT, created_by TEXT REFERENCES users(id), created_at INTEGER NOT NULL, UNIQUE (org_id, order_ref));
CREATE TABLE rewards (
  id TEXT PRIMARY KEY, card_id TEXT NOT NULL REFERENCES loyalty_cards(id), validated_by TEXT REFERENCES users(id),
  created_at INTEGER NOT NULL);
CREATE TABLE audit_log (
  id TEXT PRIMARY KEY, org_id TEXT REFERENCES organizations(id), action TEXT NOT NULL, resource_type TEXT NOT NULL,
  resource_id TEXT, user_id TEXT REFERENCES users(id), created_at INTEGER NOT NULL);
CREATE TABLE notification_templates (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), name TEXT NOT NULL, emoji TEXT NOT NULL,
  default_text TEXT NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1);
CREATE TABLE whatsapp_outbox (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), customer_id TEXT, card_id TEXT,
  phone TEXT NOT NULL, kind TEXT NOT NULL, text TEXT NOT NULL, status TEXT NOT NULL, created_at INTEGER NOT NULL,
  sent_at INTEGER);
CREATE TABLE ad_slides (
  id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), media_url TEXT NOT NULL,
  media_type TEXT NOT NULL, sort_order INTEGER NOT NULL DEFAULT 0);
CREATE TABLE upload_tickets (
  public_id TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), folder TEXT NOT NULL,
  content_type TEXT NOT NULL, ext TEXT NOT NULL, max_bytes INTEGER NOT NULL, timestamp INTEGER NOT NULL,
  used_at INTEGER);
CREATE TABLE media_files (
  path TEXT PRIMARY KEY, org_id TEXT NOT NULL REFERENCES organizations(id), content_type TEXT NOT NULL,
  size INTEGER NOT NULL, created_at INTEGER NOT NULL);
)SQL",
    // Version 2: indexes for what the busy routes filter and sort on, so they stay flat as orders grow.
    R"SQL(
CREATE INDEX orders_open ON orders(store_id, created_at) WHERE payment_status = 'UNPAID' AND status <> 'CANCELLED';
CREATE INDEX orders_paid_shift ON orders(paid_shift_id) WHERE payment_status = 'PAID' AND status <> 'CANCELLED';
CREATE INDEX stock_movements_level ON stock_movements(store_id, ingredient_id, created_at);
CREATE INDEX stock_movements_order ON stock_movements(order_id) WHERE order_id IS NOT NULL;
CREATE INDEX table_sessions_order ON table_sessions(order_id);
CREATE INDEX cash_movements_shift ON cash_movements(shift_id, created_at);
)SQL",
    // Version 3: a key belongs to its caller and stands for one request body. The keys kept so far name
    // neither, so they cannot be honoured safely: they are a one-day replay memory and are let go.
    R"SQL(
DROP TABLE idempotency_keys;
CREATE TABLE idempotency_keys (
  org_id TEXT NOT NULL, user_id TEXT NOT NULL, key TEXT NOT NULL, route TEXT NOT NULL, body_hash TEXT NOT NULL,
  order_id TEXT NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (org_id, user_id, key));
)SQL",
    // Version 4: the open orders are read from their index alone (no row of the table is visited, so a busy
    // store's list costs a few pages however its orders are spread), and a store's order list walks its own orders.
    R"SQL(
DROP INDEX orders_open;
CREATE INDEX orders_open
  ON orders(store_id, status, created_at, org_id, payment_status, id, reference, customer_name, total)
  WHERE payment_status = 'UNPAID' AND status <> 'CANCELLED';
CREATE INDEX orders_store_created ON orders(org_id, store_id, created_at);
)SQL",
    // Version 5: every write with a money or stock effect takes a key, and a replay answers what the first use
    // answered. `order_id` is empty for a key of a write on no order; a key kept before has no answer (its order
    // answers for it) and no store (its order's is checked).
    R"SQL(
ALTER TABLE idempotency_keys ADD COLUMN store_id TEXT;
ALTER TABLE idempotency_keys ADD COLUMN answer TEXT;
)SQL",
    // Version 6: a closed shift is final, whatever writes to it: its record never changes, and no order's money
    // moves into or out of its figures (what a payment, its method, its split, its total or a cancel counts there).
    R"SQL(
CREATE TRIGGER IF NOT EXISTS shifts_closed_final BEFORE UPDATE ON shifts WHEN OLD.status = 'CLOSED'
BEGIN SELECT RAISE(ABORT, 'a closed shift is final'); END;
CREATE TRIGGER IF NOT EXISTS orders_closed_shift_final
BEFORE UPDATE OF payment_status, payment_method, payments, paid_shift_id, total, status ON orders
WHEN ((OLD.payment_status = 'PAID' AND OLD.status <> 'CANCELLED' AND
       EXISTS (SELECT 1 FROM shifts WHERE id = OLD.paid_shift_id AND status = 'CLOSED'))
   OR (NEW.payment_status = 'PAID' AND NEW.status <> 'CANCELLED' AND
       EXISTS (SELECT 1 FROM shifts WHERE id = NEW.paid_shift_id AND status = 'CLOSED')))
  AND (NEW.payment_status IS NOT OLD.payment_status OR NEW.payment_method IS NOT OLD.payment_method
       OR NEW.payments IS NOT OLD.payments OR NEW.paid_shift_id IS NOT OLD.paid_shift_id OR NEW.total IS NOT OLD.total
       OR (NEW.status = 'CANCELLED') IS NOT (OLD.status = 'CANCELLED'))
BEGIN SELECT RAISE(ABORT, 'a closed shift is final'); END;
)SQL",
    // Version 7: every write that creates or sends takes a key, and its caller can read its first answer back whole:
    // the key keeps the envelope it was answered in (a key kept before is on a money or stock route, whose envelope
    // its route tells).
    R"SQL(
ALTER TABLE idempotency_keys ADD COLUMN envelope TEXT;
)SQL",
    // Version 8: a refresh token rotated keeps, for a minute, the hash of the one issued in its place and that pair
    // sealed under a key only the replaced token gives: presented again after a lost answer, it gets the same pair.
    R"SQL(
ALTER TABLE auth_tokens ADD COLUMN replaced_by TEXT;
ALTER TABLE auth_tokens ADD COLUMN reissue TEXT;
)SQL",
};

}  // namespace

// Reads the stored version and returns early if nothing is pending. Otherwise it runs the pending
// scripts back to back and then writes the new version in the same transaction. The scripts and
// the recorded version therefore commit together: a database is never marked as migrated past a
// script that did not commit with it.
void migrate(Db& db) {
  // A database that has never been migrated reports 0 here. That makes the loop below start at the
  // first entry, which creates the full schema.
  int64_t version = db.scalar("PRAGMA user_version");
  if (version >= static_cast<int64_t>(kMigrations.size())) return;
  // The transaction opens only after the version check. All pending scripts and the version write
  // share it, so they commit through the single commit call below.
  Tx tx(db, true);
  // The stored version is used directly as the first index to run. For example, version 3 starts
  // at the entry that adds the store_id and answer columns to idempotency_keys.
  for (size_t v = static_cast<size_t>(version); v < kMigrations.size(); ++v) db.script(kMigrations[v]);
  db.script("PRAGMA user_version = " + std::to_string(kMigrations.size()));
  // Nothing above becomes visible until this commit. The scripts and the version bump land
  // together.
  tx.commit();
}

// Deletes every row from every table the database lists, in whatever order that list comes in.
// Many tables reference one another, for example auth_tokens references auth_sessions, which
// references users. Deleting a parent first would break a reference mid-way, which is why
// foreign-key checks are deferred first. The user_version is not touched, so the emptied database
// stays fully migrated and can be seeded straight away.
void emptyAllTables(Db& db) {
  db.script("PRAGMA defer_foreign_keys = ON");
  // Each name is wrapped in double quotes so that it is read as an identifier. A DELETE with no
  // WHERE clause removes every row but leaves the table, its indexes and its triggers in place.
  for (const auto& t : db.tableNames()) db.exec("DELETE FROM \"" + t + "\"");
}

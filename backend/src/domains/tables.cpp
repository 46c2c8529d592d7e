// Billiard tables, timed sessions, the waiting queue and reservations.
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/hours.hpp"
#include "domains/idempotency.hpp"
#include "domains/orders/order_store.hpp"
#include "domains/scope.hpp"
#include "domains/shifts/shift_store.hpp"
#include "rules/billing.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

// Reads the organization's features JSON and returns its "billiard" flag. Only startOn and the
// creating branch of upsertTable check it, so with the flag off, existing tables can still be
// edited, deleted, stopped and cancelled.
bool billiardOn(Ctx& c) {
  auto o = c.db().q1("SELECT features FROM organizations WHERE id = ?", {c.org()});
  return featuresJson(o->s("features"))["billiard"].get<bool>();
}

// Truncates a numeric config value toward zero (2.9 gives 2) and gives 0 for any value that is not
// a number. The session-length and billing rules therefore receive 0 for such settings.
int64_t configInt(Ctx& c, const std::string& key) {
  Json v = configValue(c.db(), c.org(), key);
  return v.is_number() ? static_cast<int64_t>(v.get<double>()) : 0;
}

// The id, table, status, start, expected duration and order id are always present. The nested
// order summary appears only when findOrder finds the order. endedAt and billedPrice appear once
// set: stopSession sets both, while cancelSession sets only endedAt.
Json sessionJson(Db& db, const Row& s) {
  auto o = findOrder(db, s.s("order_id"));
  Json j = {{"id", s.s("id")},
            {"tableId", s.s("table_id")},
            {"status", s.s("status")},
            {"startedAt", isoFormat(s.i("started_at"))},
            {"expectedDurationMinutes", s.i("expected_duration_minutes")},
            {"orderId", s.s("order_id")}};
  if (o)
    j["order"] = Json{{"id", o->s("id")}, {"reference", o->s("reference")}, {"customerName", o->s("customer_name")},
                      {"total", money(o->d("total"))}};
  if (!s.null("ended_at")) j["endedAt"] = isoFormat(s.i("ended_at"));
  if (!s.null("billed_price")) j["billedPrice"] = money(s.d("billed_price"));
  return j;
}

// Only RUNNING sessions are embedded, and startOn refuses a second one per table, so through this
// file the array holds at most one session. Stored tiers go through parseStored with an empty
// array as its fallback.
Json tableJson(Db& db, const Row& t) {
  Json sessions = Json::array();
  for (auto& s : db.q("SELECT * FROM table_sessions WHERE table_id = ? AND status = 'RUNNING'", {t.s("id")}))
    sessions.push_back(sessionJson(db, s));
  return Json{{"id", t.s("id")},
              {"name", t.s("name")},
              {"storeId", t.s("store_id")},
              {"tiers", parseStored(t.s("tiers"), Json::array())},
              {"sessions", sessions}};
}

// Only active tables of the caller's organization are found, so a table soft-deleted by
// deleteTable answers 404 here. Store access is checked after the lookup.
Row requireTable(Ctx& c, const std::string& id) {
  auto t = c.db().q1("SELECT * FROM pool_tables WHERE id = ? AND org_id = ? AND is_active = 1", {id, c.org()});
  if (!t) notFound("Table");
  requireStoreAccess(c, t->s("store_id"));
  return *t;
}

// Joined to its table, so the row also carries store_id, table_name and tiers, which stopSession
// needs for pricing and the order line label. There is no is_active filter, so sessions of a
// deleted table are still found.
Row requireSession(Ctx& c, const std::string& id) {
  auto s = c.db().q1(
      "SELECT ts.*, t.store_id, t.name AS table_name, t.tiers FROM table_sessions ts JOIN pool_tables t ON t.id = ts.table_id "
      "WHERE ts.id = ? AND ts.org_id = ?",
      {id, c.org()});
  if (!s) notFound("Session");
  requireStoreAccess(c, s->s("store_id"));
  return *s;
}

Json listTables(Ctx& c) {
  std::string storeId = queryStore(c);
  Json out = Json::array();
  // Ordering by rowid lists tables in insertion order.
  for (auto& t : c.db().q("SELECT * FROM pool_tables WHERE store_id = ? AND is_active = 1 ORDER BY rowid", {storeId}))
    out.push_back(tableJson(c.db(), t));
  return out;
}

// Without an id in the body this creates a table, and with one it edits it. Each tier needs
// integral hours from 0 to 24 and a totalPrice from 0 to 1e9, and one tier must be exactly 1 hour.
// For example, [{hours:1,totalPrice:500},{hours:3,totalPrice:1200}] is accepted, while
// [{hours:2,totalPrice:800}] alone, or an empty array, fails with kTierOneHour.
Json upsertTable(Ctx& c) {
  Body b = c.body();
  std::string storeId = b.str("storeId", kNameMax);
  requireStore(c, storeId);
  std::string name = b.text("name", 60, msg::kTableNameRequired);
  const Json& tiers = b.array("tiers");
  Json kept = Json::array();
  bool hasOneHour = false;
  size_t place = 0;
  for (const auto& t : tiers) {
    // Counted from 1 so the message names the tier as the user sees it: a third tier with hours 25
    // reports place 3.
    ++place;
    if (!t.is_object() || !t.contains("hours") || !t.contains("totalPrice") || !isIntegral(t["hours"]) ||
        !isIntegral(t["totalPrice"]))
      bad(msg::kTierInvalid);
    double h = t["hours"].get<double>(), p = t["totalPrice"].get<double>();
    if (h > 24) bad(msg::kTierOverADay + std::to_string(place) + msg::kTierOverADayEnd);
    if (h < 0 || p < 0 || p > 1e9) bad(msg::kTierInvalid);
    hasOneHour = hasOneHour || h == 1;
    // Only the two fields are kept, stored as integers, so extra keys sent by the client are
    // dropped.
    kept.push_back(Json{{"hours", static_cast<int64_t>(h)}, {"totalPrice", static_cast<int64_t>(p)}});
  }
  if (!hasOneHour) bad(msg::kTierOneHour);
  // The update path refuses to move a table to another store and does not consult the billiard
  // flag.
  if (auto id = b.optStr("id", kNameMax)) {
    Row t = requireTable(c, *id);
    if (t.s("store_id") != storeId) conflict(msg::kTableStoreFixed);
    c.db().exec("UPDATE pool_tables SET name = ?, tiers = ? WHERE id = ?", {name, kept.dump(), t.s("id")});
    return tableJson(c.db(), requireTable(c, t.s("id")));
  }
  if (!billiardOn(c)) forbidden(msg::kBilliardOff);
  std::string id = newId("tbl");
  c.db().exec("INSERT INTO pool_tables (id, org_id, store_id, name, tiers, is_active) VALUES (?, ?, ?, ?, ?, 1)",
              {id, c.org(), storeId, name, kept.dump()});
  return tableJson(c.db(), requireTable(c, id));
}

// This is a soft delete (is_active = 0), so past sessions keep their table row. It is refused
// while a session is running on the table.
Json deleteTable(Ctx& c) {
  Row t = requireTable(c, c.param("tableId"));
  if (c.db().q1("SELECT id FROM table_sessions WHERE table_id = ? AND status = 'RUNNING'", {t.s("id")}))
    conflict(msg::kTableBusyDelete);
  c.db().exec("UPDATE pool_tables SET is_active = 0 WHERE id = ?", {t.s("id")});
  return nullptr;
}

// An open order of the store for a session or a queue entry.
Row requireOpenOrderOfStore(Ctx& c, const std::string& orderId, const std::string& storeId) {
  // An order without a store reads as an empty string here, so it fails against any store id that
  // is not empty.
  Row o = requireOrder(c, orderId);
  if (!isOpenOrder(o) || o.os("store_id").value_or("") != storeId) conflict(msg::kOrderNotOpen);
  return o;
}

// Starts a session on a free table: on the order given (open, of the table's store, with no session running), or on
// a new order opened for it.
Made startOn(Ctx& c, const Row& t, const Body& b, const std::optional<std::string>& orderOf = std::nullopt) {
  if (!billiardOn(c)) forbidden(msg::kBilliardOff);
  // Optional, from 0 to 1440 minutes; when absent, 0 is passed to expectedSessionMinutes.
  auto duration = b.optIntg("expectedDurationMinutes", 0, 1440);
  auto orderId = b.optStr("orderId", kNameMax), shiftId = b.optStr("shiftId", kNameMax),
       deviceId = b.optStr("deviceId", kNameMax), customer = b.optStr("customerName", kNameMax);
  // An orderId in the body takes precedence over orderOf, the queue entry's order passed by
  // seatEntry.
  if (!orderId) orderId = orderOf;
  std::string storeId = t.s("store_id");
  requireActiveStore(c, storeId);
  // A table has at most one RUNNING session; this is checked before any order is looked up or
  // created.
  if (c.db().q1("SELECT id FROM table_sessions WHERE table_id = ? AND status = 'RUNNING'", {t.s("id")}))
    conflict(msg::kTableBusy);
  double orderTotal = 0;
  // A given order must be open and in the table's store, and is refused when it already has a
  // running session. Its current total feeds expectedSessionMinutes; a new order contributes a
  // total of 0.
  if (orderId) {
    orderTotal = requireOpenOrderOfStore(c, *orderId, storeId).d("total");
    if (hasRunningSession(c.db(), *orderId)) conflict(msg::kOrderHasSession);
  }
  checkShiftAndDevice(c, storeId, shiftId, deviceId);
  // auto_order records that this session created its order; cancelSession later uses this to
  // decide whether that order may be cancelled too.
  bool autoOrder = !orderId;
  std::string oid;
  if (orderId) {
    oid = *orderId;
  } else {
    // A missing or whitespace-only customer name becomes "Client", and the phone is stored as "-".
    std::string name = customer ? trim(*customer) : "";
    oid = createBareOrder(c, storeId, name.empty() ? "Client" : name, "-", shiftId, deviceId, "TABLE");
  }
  // The two config settings count as 0 when they are not numbers; see configInt.
  int64_t minutes = expectedSessionMinutes(duration.value_or(0), orderTotal, configInt(c, "tableLongSessionThreshold"),
                                           configInt(c, "tableLongSessionDurationMinutes"));
  std::string id = newId("tss");
  c.db().exec(
      "INSERT INTO table_sessions (id, org_id, table_id, order_id, status, started_at, expected_duration_minutes, "
      "auto_order) VALUES (?, ?, ?, ?, 'RUNNING', ?, ?, ?)",
      {id, c.org(), t.s("id"), oid, c.now, minutes, autoOrder});
  // The session is re-read so the answer shows the stored row; Made also carries the order and
  // store ids.
  return Made{sessionJson(c.db(), *c.db().q1("SELECT * FROM table_sessions WHERE id = ?", {id})), oid, storeId};
}

Made startSession(Ctx& c) {
  // No order is preselected here, so one comes only from the body or is created.
  Row t = requireTable(c, c.param("tableId"));
  return startOn(c, t, c.body());
}

// The table a party is seated at, in the party's store.
Row tableForParty(Ctx& c, const std::string& storeId) {
  // The table id comes from the body and must be in the party's store, not just in a store the
  // caller can access.
  Row t = requireTable(c, c.body().str("tableId", kNameMax));
  if (t.s("store_id") != storeId) conflict(msg::kTableOtherStore);
  return t;
}

// Stored entries that are not objects, or whose hours or totalPrice are not numbers, are skipped
// rather than refused. Stored JSON that fails to parse therefore yields no tiers.
std::vector<PriceTier> tiersOf(const std::string& stored) {
  std::vector<PriceTier> out;
  for (const auto& t : parseStored(stored, Json::array()))
    if (t.is_object() && t.value("hours", Json()).is_number() && t.value("totalPrice", Json()).is_number())
      out.push_back(PriceTier{t["hours"].get<int64_t>(), t["totalPrice"].get<int64_t>()});
  return out;
}

Made stopSession(Ctx& c) {
  Row s = requireSession(c, c.param("sessionId"));
  if (s.s("status") != "RUNNING") conflict(msg::kSessionOver);
  // Elapsed time in milliseconds. A clock behind started_at gives a negative value, which
  // playedMinutes reports as 0.
  int64_t played = c.now - s.i("started_at");
  auto tiers = tiersOf(s.s("tiers"));
  // Grace and minimum minutes come from config and count as 0 when they are not numbers.
  int64_t price = billedPrice(tiers, played, static_cast<int>(configInt(c, "tableGraceMinutes")),
                              static_cast<int>(configInt(c, "tableMinimumMinutes")));
  // A price of 0 adds no line to the order, but the session is still stopped with billed_price 0.
  if (price > 0)
    appendBilliardLine(c, s.s("order_id"), "Billard " + s.s("table_name") + " (" + playedLabel(played) + ")",
                       static_cast<double>(price));
  c.db().exec("UPDATE table_sessions SET status = 'STOPPED', ended_at = ?, billed_price = ? WHERE id = ?",
              {c.now, static_cast<double>(price), s.s("id")});
  // Whole minutes, rounded down: 95 min 30 s is 5,730,000 ms, and 5,730,000 / 60000 gives 95.
  return Made{Json{{"billedPrice", price}, {"orderId", s.s("order_id")}, {"playedMinutes", played < 0 ? 0 : played / 60000}},
              s.s("order_id"), s.s("store_id")};
}

Json cancelSession(Ctx& c) {
  Row s = requireSession(c, c.param("sessionId"));
  if (s.s("status") != "RUNNING") conflict(msg::kSessionOver);
  // Cancelling bills nothing, so billed_price stays null and sessionJson omits it.
  c.db().exec("UPDATE table_sessions SET status = 'CANCELLED', ended_at = ? WHERE id = ?", {c.now, s.s("id")});
  // The order this session made goes too while it is still empty.
  if (s.b("auto_order")) {
    // The order is cancelled only while it is still PENDING with a zero total, no lines and no
    // running session. An order the customer brought (auto_order false) is never touched here.
    auto o = findOrder(c.db(), s.s("order_id"));
    if (o && o->s("status") == "PENDING" && o->d("total") == 0 && !hasLines(c.db(), o->s("id")) &&
        !hasRunningSession(c.db(), o->s("id")))
      cancelOrder(c, *o);
  }
  return sessionJson(c.db(), *c.db().q1("SELECT * FROM table_sessions WHERE id = ?", {s.s("id")}));
}

Json listOpenOrders(Ctx& c) {
  std::string storeId = queryStore(c);
  return openOrdersJson(c.db(), c.org(), storeId);
}

// Queue entries and reservations share their customer fields.
struct Party {
  std::string storeId, name;
  std::optional<std::string> phone, note;
  std::optional<int64_t> partySize;
  // Required, in minutes from 1 to 1440.
  int64_t duration;
};

Party readParty(Ctx& c) {
  Body b = c.body();
  Party p;
  p.storeId = b.str("storeId", kNameMax);
  requireStore(c, p.storeId);
  p.name = b.text("name", kNameMax, msg::kNameRequired);
  p.phone = b.optStr("phone", kNameMax);
  // A blank phone is dropped and any other phone is stored trimmed. A note is dropped only when
  // blank; otherwise it is kept as sent, untrimmed.
  if (p.phone && trim(*p.phone).empty()) p.phone.reset();
  else if (p.phone) p.phone = trim(*p.phone);
  p.partySize = b.optIntg("partySize", 1, 50);
  p.note = b.optStr("note", kNoteMax);
  if (p.note && trim(*p.note).empty()) p.note.reset();
  p.duration = b.intg("expectedDurationMinutes", 1, 1440);
  return p;
}

// Null columns are left out of the answer. The order summary is added only when the linked order
// is still found.
Json queueJson(Db& db, const Row& q) {
  Json j = {{"id", q.s("id")}, {"storeId", q.s("store_id")}, {"name", q.s("name")}};
  if (!q.null("phone")) j["phone"] = q.s("phone");
  if (!q.null("party_size")) j["partySize"] = q.i("party_size");
  if (!q.null("note")) j["note"] = q.s("note");
  j["expectedDurationMinutes"] = q.i("expected_duration_minutes");
  j["createdAt"] = isoFormat(q.i("created_at"));
  j["status"] = q.s("status");
  if (!q.null("order_id")) {
    j["orderId"] = q.s("order_id");
    if (auto o = findOrder(db, q.s("order_id")))
      j["order"] = Json{{"id", o->s("id")}, {"reference", o->s("reference")}, {"total", money(o->d("total"))}};
  }
  return j;
}

// Entries are found whatever their status; each caller checks for WAITING itself.
Row requireEntry(Ctx& c, const std::string& id) {
  auto q = c.db().q1("SELECT * FROM queue_entries WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!q) notFound("Client en attente");
  requireStoreAccess(c, q->s("store_id"));
  return *q;
}

Json listQueue(Ctx& c) {
  std::string storeId = queryStore(c);
  Json out = Json::array();
  // Only WAITING entries are listed, oldest first, with rowid breaking ties between entries
  // created in the same millisecond.
  for (auto& q : c.db().q(
           "SELECT * FROM queue_entries WHERE store_id = ? AND status = 'WAITING' ORDER BY created_at, rowid", {storeId}))
    out.push_back(queueJson(c.db(), q));
  return out;
}

Made addToQueue(Ctx& c) {
  Party p = readParty(c);
  std::string id = newId("que");
  c.db().exec(
      "INSERT INTO queue_entries (id, org_id, store_id, name, phone, party_size, note, expected_duration_minutes, status, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'WAITING', ?)",
      {id, c.org(), p.storeId, p.name, p.phone, p.partySize, p.note, p.duration, c.now});
  // A new entry has no order, so Made carries no order id.
  return Made{queueJson(c.db(), requireEntry(c, id)), std::nullopt, p.storeId};
}

Json resolveEntry(Ctx& c) {
  Row q = requireEntry(c, c.param("entryId"));
  // The requested status is validated first, so a bad status is refused even on an entry that has
  // already left the queue.
  std::string status = c.body().oneOf("status", {"SEATED", "CANCELLED"});
  if (q.s("status") != "WAITING") conflict(msg::kNotInQueue);
  c.db().exec("UPDATE queue_entries SET status = ? WHERE id = ?", {status, q.s("id")});
  return queueJson(c.db(), requireEntry(c, q.s("id")));
}

// A waiting customer seated at a table: the entry leaves the queue and the table starts, on the entry's order, in one
// transaction. An entry seated or removed already (by another till, or by this one's first press) starts nothing.
Made seatEntry(Ctx& c) {
  Row q = requireEntry(c, c.param("entryId"));
  // Rechecked here so that a second press on an entry already seated or removed starts nothing.
  if (q.s("status") != "WAITING") conflict(msg::kEntryNotWaiting);
  Row t = tableForParty(c, q.s("store_id"));
  // The entry is marked before startOn runs. Any refusal inside startOn rolls both back, as the
  // comment above says.
  c.db().exec("UPDATE queue_entries SET status = 'SEATED' WHERE id = ?", {q.s("id")});
  return startOn(c, t, c.body(), q.os("order_id"));
}

Made linkOrder(Ctx& c) {
  Row q = requireEntry(c, c.param("entryId"));
  Body b = c.body();
  auto orderId = b.optStr("orderId", kNameMax), shiftId = b.optStr("shiftId", kNameMax),
       deviceId = b.optStr("deviceId", kNameMax);
  if (q.s("status") != "WAITING") conflict(msg::kNotInQueue);
  // One order per waiting customer: two tills cannot open or link a second one.
  if (!q.null("order_id")) conflict(msg::kQueueOrderLinked);
  std::string storeId = q.s("store_id");
  std::string oid;
  if (orderId) {
    // An existing order must be open and in the entry's store. Shift and device are checked only
    // when a new order is created, and that new order takes the entry's name, with "-" as the
    // phone when there is none.
    oid = requireOpenOrderOfStore(c, *orderId, storeId).s("id");
  } else {
    checkShiftAndDevice(c, storeId, shiftId, deviceId);
    oid = createBareOrder(c, storeId, q.s("name"), q.os("phone").value_or("-"), shiftId, deviceId, "QUEUE");
  }
  c.db().exec("UPDATE queue_entries SET order_id = ? WHERE id = ?", {oid, q.s("id")});
  return Made{queueJson(c.db(), requireEntry(c, q.s("id"))), oid, storeId};
}

Json reservationJson(const Row& r) {
  Json j = {{"id", r.s("id")}, {"storeId", r.s("store_id")}, {"name", r.s("name")}};
  if (!r.null("phone")) j["phone"] = r.s("phone");
  if (!r.null("party_size")) j["partySize"] = r.i("party_size");
  j["reservedFor"] = isoFormat(r.i("reserved_for"));
  j["status"] = r.s("status");
  if (!r.null("note")) j["note"] = r.s("note");
  j["expectedDurationMinutes"] = r.i("expected_duration_minutes");
  j["createdAt"] = isoFormat(r.i("created_at"));
  return j;
}

Json listReservations(Ctx& c) {
  std::string storeId = queryStore(c);
  std::string date = c.query().req("date");
  if (!isCalendarDate(date)) bad(msg::kDateFormat);
  int offset = c.settings().utcOffsetMinutes;
  // The window covers the 24 hours (86,400,000 ms) from the local start of the requested date,
  // computed with the configured UTC offset. Reservations of every status are listed.
  Instant from = localDayStart(date, offset), to = from + 86400000;
  Json out = Json::array();
  for (auto& r : c.db().q(
           "SELECT * FROM reservations WHERE store_id = ? AND reserved_for >= ? AND reserved_for < ? "
           "ORDER BY reserved_for, rowid",
           {storeId, from, to}))
    out.push_back(reservationJson(r));
  return out;
}

Made createReservation(Ctx& c) {
  Party p = readParty(c);
  Instant at = c.body().time("reservedFor");
  int offset = c.settings().utcOffsetMinutes;
  // Only times before the start of today (local) are refused, so a time earlier today is still
  // accepted.
  if (at < localDayStart(localDate(c.now, offset), offset)) bad(msg::kPastDay);
  std::string id = newId("res");
  c.db().exec(
      "INSERT INTO reservations (id, org_id, store_id, name, phone, party_size, reserved_for, note, "
      "expected_duration_minutes, status, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'PENDING', ?)",
      {id, c.org(), p.storeId, p.name, p.phone, p.partySize, at, p.note, p.duration, c.now});
  return Made{reservationJson(*c.db().q1("SELECT * FROM reservations WHERE id = ?", {id})), std::nullopt, p.storeId};
}

Json resolveReservation(Ctx& c) {
  auto r = c.db().q1("SELECT * FROM reservations WHERE id = ? AND org_id = ?", {c.param("reservationId"), c.org()});
  if (!r) notFound("Réservation");
  requireStoreAccess(c, r->s("store_id"));
  std::string status = c.body().oneOf("status", {"ARRIVED", "NO_SHOW", "CANCELLED"});
  // Only a PENDING reservation can be resolved. Marking it ARRIVED here starts no table;
  // startReservation does that.
  if (r->s("status") != "PENDING") conflict(msg::kReservationDone);
  c.db().exec("UPDATE reservations SET status = ? WHERE id = ?", {status, r->s("id")});
  return reservationJson(*c.db().q1("SELECT * FROM reservations WHERE id = ?", {r->s("id")}));
}

// A booked party arrived: the booking is marked and the table starts in one transaction; a start refused leaves the
// booking pending.
Made startReservation(Ctx& c) {
  auto r = c.db().q1("SELECT * FROM reservations WHERE id = ? AND org_id = ?", {c.param("reservationId"), c.org()});
  if (!r) notFound("Réservation");
  requireStoreAccess(c, r->s("store_id"));
  // Reservations carry no order, so startOn is called without orderOf and uses the body's orderId
  // or opens a new order.
  if (r->s("status") != "PENDING") conflict(msg::kReservationNotPending);
  Row t = tableForParty(c, r->s("store_id"));
  c.db().exec("UPDATE reservations SET status = 'ARRIVED' WHERE id = ?", {r->s("id")});
  return startOn(c, t, c.body());
}

}  // namespace

// Routes that create or start something are wrapped in keyed; the resolve, list, cancel and delete
// routes are not. Deleting a table and cancelling a session require Admin.
std::vector<RouteSpec> tableRoutes() {
  return {
      {Method::Get, "/tables", Access::Member, Env::Data, listTables},
      {Method::Post, "/tables", Access::Admin, Env::Data, keyed<upsertTable>},
      {Method::Delete, "/tables/{tableId}", Access::Admin, Env::Data, deleteTable},
      {Method::Post, "/tables/{tableId}/sessions/start", Access::Member, Env::Data, keyed<startSession>},
      {Method::Post, "/tables/sessions/{sessionId}/stop", Access::Member, Env::Data, keyed<stopSession>},
      {Method::Post, "/tables/sessions/{sessionId}/cancel", Access::Admin, Env::Data, cancelSession},
      {Method::Get, "/tables/open-orders", Access::Member, Env::Data, listOpenOrders},
      {Method::Get, "/tables/queue", Access::Member, Env::Data, listQueue},
      {Method::Post, "/tables/queue", Access::Member, Env::Data, keyed<addToQueue>},
      {Method::Post, "/tables/queue/{entryId}/resolve", Access::Member, Env::Data, resolveEntry},
      {Method::Post, "/tables/queue/{entryId}/seat", Access::Member, Env::Data, keyed<seatEntry>},
      {Method::Post, "/tables/queue/{entryId}/order", Access::Member, Env::Data, keyed<linkOrder>},
      {Method::Get, "/tables/reservations", Access::Member, Env::Data, listReservations},
      {Method::Post, "/tables/reservations", Access::Member, Env::Data, keyed<createReservation>},
      {Method::Post, "/tables/reservations/{reservationId}/resolve", Access::Member, Env::Data, resolveReservation},
      {Method::Post, "/tables/reservations/{reservationId}/start", Access::Member, Env::Data, keyed<startReservation>},
  };
}

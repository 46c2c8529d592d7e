// Devices (tills) and shifts: opening, cash movements, figures and closing.
#include "domains/common.hpp"
#include "domains/domains.hpp"
#include "domains/idempotency.hpp"
#include "domains/scope.hpp"
#include "domains/shifts/shift_store.hpp"
#include "rules/shift_stats.hpp"
#include "server/crypto.hpp"
#include "server/messages.hpp"

namespace {

Json deviceJson(const Row& r) { return Json{{"id", r.s("id")}, {"name", r.s("name")}, {"storeId", r.s("store_id")}}; }

// Scoped to the caller's organisation only; unlike requireShift it applies no STAFF store check.
Row requireDevice(Ctx& c, const std::string& id) {
  auto d = c.db().q1("SELECT * FROM devices WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!d) notFound("Caisse");
  return *d;
}

// Another organisation's shift answers 404; a shift in a store a STAFF caller was not granted
// answers 403.
Row requireShift(Ctx& c, const std::string& id) {
  auto s = c.db().q1("SELECT * FROM shifts WHERE id = ? AND org_id = ?", {id, c.org()});
  if (!s) notFound("Période de travail");
  requireStoreAccess(c, s->s("store_id"));
  return *s;
}

// The shift must exist, with its opener and store rows for the inner joins. Closing cash, variance
// and closedAt appear only once set by closeShift.
Json shiftJson(Db& db, const std::string& id) {
  auto s = db.q1(
      "SELECT s.*, u.full_name, st.name AS store_name FROM shifts s JOIN users u ON u.id = s.opened_by "
      "JOIN stores st ON st.id = s.store_id WHERE s.id = ?",
      {id});
  Json j = {{"id", s->s("id")}, {"status", s->s("status")}, {"openingCash", money(s->d("opening_cash"))}};
  if (!s->null("closing_cash")) j["closingCash"] = money(s->d("closing_cash"));
  if (!s->null("cash_variance")) j["cashVariance"] = money(s->d("cash_variance"));
  j["openedAt"] = isoFormat(s->i("opened_at"));
  if (!s->null("closed_at")) j["closedAt"] = isoFormat(s->i("closed_at"));
  j["openedBy"] = Json{{"id", s->s("opened_by")}, {"fullName", s->s("full_name")}};
  j["store"] = Json{{"id", s->s("store_id")}, {"name", s->s("store_name")}};
  j["storeId"] = s->s("store_id");
  j["deviceId"] = s->s("device_id");
  return j;
}

// Gathers the orders paid in this shift (by paid_shift_id), PAID and not cancelled, with their
// split parts; a part without a numeric amount is skipped. shiftFigures turns the list into
// revenue, count and per-method totals.
ShiftFigures figuresOf(Db& db, const std::string& shiftId) {
  std::vector<PaidOrder> paid;
  for (auto& o : db.q(
           "SELECT total, payment_method, payments FROM orders WHERE paid_shift_id = ? AND payment_status = 'PAID' "
           "AND status <> 'CANCELLED' ORDER BY rowid",
           {shiftId})) {
    PaidOrder p{o.d("total"), o.os("payment_method").value_or(""), {}};
    if (!o.null("payments"))
      for (const auto& part : parseStored(o.s("payments"), Json::array()))
        if (part.is_object() && part.value("amount", Json()).is_number())
          p.parts.emplace_back(part.value("method", ""), part["amount"].get<double>());
    paid.push_back(std::move(p));
  }
  return shiftFigures(paid);
}

// Movements of type IN add to in and any other type to out; expectedCash combines them with the
// opening cash and the paid figures.
double expectedCashOf(Db& db, const Row& shift) {
  double in = 0, out = 0;
  for (auto& m : db.q("SELECT type, amount FROM cash_movements WHERE shift_id = ?", {shift.s("id")}))
    (m.s("type") == "IN" ? in : out) += m.d("amount");
  return expectedCash(shift.d("opening_cash"), figuresOf(db, shift.s("id")), in, out);
}

// The device key names a till within the organisation: a known key only moves to the given store
// and keeps its name, while a new key gets a name made unique by suffix, e.g. with Bar taken the
// next is Bar 2, then Bar 3.
Json registerDevice(Ctx& c) {
  Body b = c.body();
  std::string key = b.text("deviceKey", 100, msg::kDeviceKeyRequired);
  std::string storeId = b.str("storeId", kNameMax);
  std::string name = b.text("name", kNameMax, msg::kDeviceNameRequired);
  // The store is checked before the key lookup, so a re-registration into an unknown store also
  // fails.
  requireStore(c, storeId);
  if (auto d = c.db().q1("SELECT * FROM devices WHERE org_id = ? AND device_key = ?", {c.org(), key})) {
    c.db().exec("UPDATE devices SET store_id = ? WHERE id = ?", {storeId, d->s("id")});
    return deviceJson(*c.db().q1("SELECT * FROM devices WHERE id = ?", {d->s("id")}));
  }
  std::string finalName = name;
  for (int k = 2; c.db().q1("SELECT id FROM devices WHERE org_id = ? AND name = ?", {c.org(), finalName}); ++k)
    finalName = name + " " + std::to_string(k);
  std::string id = newId("dev");
  c.db().exec("INSERT INTO devices (id, org_id, store_id, device_key, name, created_at) VALUES (?, ?, ?, ?, ?, ?)",
              {id, c.org(), storeId, key, finalName, c.now});
  return deviceJson(*c.db().q1("SELECT * FROM devices WHERE id = ?", {id}));
}

Json listDevices(Ctx& c) {
  auto store = c.query().opt("storeId");
  if (store) requireStore(c, *store);
  Json out = Json::array();
  for (auto& d : store ? c.db().q("SELECT * FROM devices WHERE org_id = ? AND store_id = ? ORDER BY created_at, rowid", {c.org(), *store})
                       : c.db().q("SELECT * FROM devices WHERE org_id = ? ORDER BY created_at, rowid", {c.org()}))
    out.push_back(deviceJson(d));
  return out;
}

// Answers null when the device has no OPEN shift.
Json activeShift(Ctx& c) {
  Row d = requireDevice(c, c.query().req("deviceId"));
  auto s = openShiftOf(c.db(), d.s("id"));
  return s ? shiftJson(c.db(), *s) : Json(nullptr);
}

// A second OPEN shift on the same device is refused; the store must be active, and opening moves
// the device to that store so listDevices follows it.
Json openShift(Ctx& c) {
  Body b = c.body();
  std::string deviceId = b.str("deviceId", kNameMax);
  std::string storeId = b.str("storeId", kNameMax);
  double opening = *b.numMsg("openingCash", msg::kOpeningCashInvalid, 0, true);
  Row d = requireDevice(c, deviceId);
  requireActiveStore(c, storeId);
  // openShiftOf matches status OPEN only, so closed shifts on the device do not block a new one.
  if (openShiftOf(c.db(), d.s("id"))) conflict(msg::kShiftAlreadyOpen);
  std::string id = newId("shf");
  c.db().exec(
      "INSERT INTO shifts (id, org_id, store_id, device_id, opened_by, opening_cash, status, opened_at) "
      "VALUES (?, ?, ?, ?, ?, ?, 'OPEN', ?)",
      {id, c.org(), storeId, d.s("id"), c.who().userId, opening, c.now});
  c.db().exec("UPDATE devices SET store_id = ? WHERE id = ?", {storeId, d.s("id")});
  return shiftJson(c.db(), id);
}

Made closeShift(Ctx& c) {
  Row s = requireShift(c, c.param("id"));
  double closing = *c.body().numMsg("closingCash", msg::kClosingCashInvalid, 0, true);
  // The body is read before the status check, so a malformed closingCash reports before an
  // already-closed conflict.
  if (s.s("status") != "OPEN") conflict(msg::kShiftAlreadyClosed);
  // Variance is counted minus expected cash; e.g. 345 counted against 340 expected gives +5, a
  // surplus, and 330 gives -10.
  double variance = closing - expectedCashOf(c.db(), s);
  c.db().exec("UPDATE shifts SET status = 'CLOSED', closing_cash = ?, cash_variance = ?, closed_at = ? WHERE id = ?",
              {closing, variance, c.now, s.s("id")});
  return Made{shiftJson(c.db(), s.s("id")), std::nullopt, s.s("store_id")};
}

Json shiftStats(Ctx& c) {
  Row s = requireShift(c, c.param("id"));
  ShiftFigures f = figuresOf(c.db(), s.s("id"));
  Json by = Json::object();
  for (const auto& [m, v] : f.byPayment) by[m] = money(v);
  return Json{{"revenue", money(f.revenue)}, {"count", f.count}, {"byPayment", by}};
}

// The filter grows in steps: store scope from scopeToStores, then status (only OPEN or CLOSED),
// then opened_at bounds, inclusive at both ends. Each matching id is then expanded by shiftJson,
// one query per shift.
Json listShifts(Ctx& c) {
  Query q = c.query();
  std::string sql = "SELECT id FROM shifts WHERE org_id = ?";
  std::vector<Arg> args{c.org()};
  scopeToStores(c, sql, args);
  if (auto st = q.opt("status")) {
    if (*st != "OPEN" && *st != "CLOSED") bad("Paramètre invalide : status");
    sql += " AND status = ?";
    args.emplace_back(*st);
  }
  if (auto f = q.optTime("dateFrom")) {
    sql += " AND opened_at >= ?";
    args.emplace_back(*f);
  }
  if (auto t = q.optTime("dateTo")) {
    sql += " AND opened_at <= ?";
    args.emplace_back(*t);
  }
  sql += " ORDER BY opened_at DESC, rowid DESC";
  Json out = Json::array();
  for (auto& r : c.db().q(sql, args)) out.push_back(shiftJson(c.db(), r.s("id")));
  return out;
}

Json movementJson(const Row& m) {
  return Json{{"id", m.s("id")},
              {"type", m.s("type")},
              {"amount", money(m.d("amount"))},
              {"reason", m.s("reason")},
              {"createdAt", isoFormat(m.i("created_at"))}};
}

Made addMovement(Ctx& c) {
  Row s = requireShift(c, c.param("id"));
  Body b = c.body();
  std::string type = b.oneOf("type", {"IN", "OUT"});
  double amount = *b.numMsg("amount", msg::kAmountInvalid, 0, true);
  // Zero is refused as well, so the amount is strictly positive and the direction comes from type
  // alone.
  if (amount <= 0) bad(msg::kAmountInvalid);
  if (!b.has("reason")) Body::required("reason");
  std::string reason = b.text("reason", kNameMax, msg::kReasonRequired);
  // The whole body is validated before the OPEN check, so a closed shift answers 409 only for a
  // well-formed request.
  if (s.s("status") != "OPEN") conflict(msg::kShiftClosed);
  std::string id = newId("mov");
  c.db().exec("INSERT INTO cash_movements (id, shift_id, type, amount, reason, created_at) VALUES (?, ?, ?, ?, ?, ?)",
              {id, s.s("id"), type, amount, reason, c.now});
  return Made{movementJson(*c.db().q1("SELECT * FROM cash_movements WHERE id = ?", {id})), std::nullopt, s.s("store_id")};
}

Json listMovements(Ctx& c) {
  Row s = requireShift(c, c.param("id"));
  Json out = Json::array();
  // Oldest first, with rowid breaking ties.
  for (auto& m : c.db().q("SELECT * FROM cash_movements WHERE shift_id = ? ORDER BY created_at, rowid", {s.s("id")}))
    out.push_back(movementJson(m));
  return out;
}

}  // namespace

// Every route needs only Access::Member; opening, closing and cash-movement writes go through
// keyed<>.
std::vector<RouteSpec> shiftRoutes() {
  return {
      {Method::Post, "/devices/register", Access::Member, Env::Data, registerDevice},
      {Method::Get, "/devices", Access::Member, Env::Data, listDevices},
      {Method::Get, "/shifts/active", Access::Member, Env::Data, activeShift},
      {Method::Post, "/shifts", Access::Member, Env::Data, keyed<openShift>},
      {Method::Patch, "/shifts/{id}/close", Access::Member, Env::Data, keyed<closeShift>},
      {Method::Get, "/shifts/{id}/stats", Access::Member, Env::Data, shiftStats},
      {Method::Get, "/shifts", Access::Member, Env::Data, listShifts},
      {Method::Post, "/shifts/{id}/movements", Access::Member, Env::Data, keyed<addMovement>},
      {Method::Get, "/shifts/{id}/movements", Access::Member, Env::Data, listMovements},
  };
}

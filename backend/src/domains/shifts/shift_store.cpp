/*
 * Shift and device lookups shared with other domains: a device's OPEN shift, the shift a payment
 * counts in, and checks on a till named in a request body. collectingShift needs shiftId and
 * deviceId together, runs checkShiftAndDevice without a store, then applies the STAFF check to the
 * shift's own store.
 */
#include "domains/shifts/shift_store.hpp"

#include "domains/scope.hpp"
#include "server/messages.hpp"

std::optional<std::string> openShiftOf(Db& db, const std::string& deviceId) {
  if (auto s = db.q1("SELECT id FROM shifts WHERE device_id = ? AND status = 'OPEN'", {deviceId})) return s->s("id");
  return std::nullopt;
}

bool isOpenShift(Db& db, const std::string& shiftId) {
  return db.q1("SELECT id FROM shifts WHERE id = ? AND status = 'OPEN'", {shiftId}).has_value();
}

std::optional<std::string> receivingShift(Db& db, const Row& o) {
  // The order's own shift wins only while OPEN; after it closes, the device's current OPEN shift,
  // if any, takes the payment.
  if (!o.null("shift_id") && isOpenShift(db, o.s("shift_id"))) return o.s("shift_id");
  if (!o.null("device_id")) return openShiftOf(db, o.s("device_id"));
  return std::nullopt;
}

void checkShiftAndDevice(Ctx& c, const std::optional<std::string>& storeId, const std::optional<std::string>& shiftId,
                         const std::optional<std::string>& deviceId) {
  if (deviceId && !c.db().q1("SELECT id FROM devices WHERE id = ? AND org_id = ?", {*deviceId, c.org()}))
    notFound("Caisse");
  if (!shiftId) return;
  auto s = c.db().q1("SELECT * FROM shifts WHERE id = ? AND org_id = ?", {*shiftId, c.org()});
  if (!s) notFound("Période de travail");
  if (s->s("status") != "OPEN") conflict(msg::kShiftClosedForOrder);
  // Each match is checked only for the values given; e.g. no storeId skips the store comparison.
  if (storeId && s->s("store_id") != *storeId) conflict(msg::kShiftOtherStore);
  if (deviceId && s->s("device_id") != *deviceId) conflict(msg::kShiftOtherDevice);
}

std::optional<std::string> collectingShift(Ctx& c, const Body& b) {
  auto shiftId = b.optStr("shiftId", kNameMax), deviceId = b.optStr("deviceId", kNameMax);
  if (shiftId && !deviceId) Body::required("deviceId");
  if (deviceId && !shiftId) Body::required("shiftId");
  if (!shiftId) return std::nullopt;
  checkShiftAndDevice(c, std::nullopt, shiftId, deviceId);
  requireStoreAccess(c, c.db().q1("SELECT store_id FROM shifts WHERE id = ?", {*shiftId})->s("store_id"));
  return shiftId;
}

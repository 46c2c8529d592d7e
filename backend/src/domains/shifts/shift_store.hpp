// The shifts domain's tables (devices, shifts): what other domains ask of them.
#pragma once
#include <optional>
#include <string>

#include "server/context.hpp"

// The OPEN shift of a device, if any.
std::optional<std::string> openShiftOf(Db& db, const std::string& deviceId);
bool isOpenShift(Db& db, const std::string& shiftId);
// The shift a payment of this order counts in: the order's own shift while open, else the open shift of its device.
std::optional<std::string> receivingShift(Db& db, const Row& order);
// Checks the optional device and shift sent with an order for `storeId` (404 / 409).
void checkShiftAndDevice(Ctx& c, const std::optional<std::string>& storeId, const std::optional<std::string>& shiftId,
                         const std::optional<std::string>& deviceId);
// The till a later payment (or its undoing) names: `shiftId` and `deviceId`, both or neither (400), of the caller's
// organisation (404), the shift open and that device's (409), in a store the caller works in (403). The order's
// store does not matter: the money is in that till's drawer. None when the body names no till.
std::optional<std::string> collectingShift(Ctx& c, const Body& b);

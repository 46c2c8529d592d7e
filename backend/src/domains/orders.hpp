// Order helpers other domains use: shapes, bare orders, the billiard line, status derivation.
#pragma once
#include <optional>
#include <string>

#include "server/context.hpp"

Json orderJson(Db& db, const std::string& orderId);
// An order of the caller's organisation (404 "Commande introuvable"), within the STAFF store scope.
Row requireOrder(Ctx& c, const std::string& orderId);
bool isOpenOrder(const Row& order);
std::string nextReference(Db& db, const std::string& orgId);
// Checks the optional device and shift sent with an order for `storeId` (404 / 409).
void checkShiftAndDevice(Ctx& c, const std::optional<std::string>& storeId, const std::optional<std::string>& shiftId,
                         const std::optional<std::string>& deviceId);
// An order with no line, UNPAID and PENDING, total 0, made by a session start or a queue link.
std::string createBareOrder(Ctx& c, const std::string& storeId, const std::string& customerName,
                            const std::string& phone, const std::optional<std::string>& shiftId,
                            const std::optional<std::string>& deviceId, const std::string& origin);
void appendBilliardLine(Ctx& c, const std::string& orderId, const std::string& name, double price);
// DELIVERED when every line is ready (and there is one), else PENDING; CANCELLED stays.
void deriveStatus(Db& db, const std::string& orderId);
bool hasRunningSession(Db& db, const std::string& orderId);
std::string formatAmount(double v);

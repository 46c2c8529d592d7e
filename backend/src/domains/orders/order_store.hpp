// The orders domain's tables (orders, order_items): the one order INSERT, the one line INSERT, the cancel rules, the
// open orders and the shapes. Other domains read and write orders only through these functions.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "rules/payment.hpp"
#include "server/context.hpp"

struct NewOrder {
  std::string origin = "TILL";  // TILL | TABLE | QUEUE | WEB
  std::string type = "ON_SITE";
  std::string status = "PENDING";
  std::string paymentStatus = "UNPAID";
  std::optional<std::string> paymentMethod;
  std::optional<std::string> payments;  // stored JSON of the split
  std::string customerName, customerPhone = "-";
  double total = 0, packagingTotal = 0;
  std::optional<double> deliveryFee;
  std::optional<std::string> deliveryAddress, notes, storeId, shiftId, deviceId, createdBy;
  Instant createdAt = 0;
  std::optional<int64_t> paidAt;
  std::optional<std::string> paidShiftId;
};

struct OrderRef {
  std::string id, reference;
};

// Takes the organisation's next reference and inserts the order.
OrderRef insertOrder(Db& db, const std::string& orgId, const NewOrder& o);

struct NewLine {
  std::string kind = "ITEM";  // ITEM | BILLIARD
  std::optional<std::string> menuItemId;
  std::string name;
  double price = 0;
  int64_t quantity = 1;
  std::string options = "[]";  // stored JSON
  double subtotal = 0;
  bool ready = false;
};

// Appends lines after the order's last position; answers their ids in that order.
std::vector<std::string> insertLines(Db& db, const std::string& orderId, const std::vector<NewLine>& lines);

Json orderJson(Db& db, const std::string& orderId);
// An order to list: its id and its row in the orders table.
struct ListedOrder {
  std::string id;
  int64_t row = 0;
};
// The JSON array of these orders in this order, each written as orderJson gives it, read with one statement per
// table.
std::string orderListText(Db& db, const std::vector<ListedOrder>& orders);
// The same text in pieces of a few hundred orders, each read when it is asked for (see Ctx::streamedPayload).
std::function<bool(std::string& out)> orderListPieces(Db& db, std::vector<ListedOrder> orders);
std::optional<Row> findOrder(Db& db, const std::string& orderId);
bool hasLines(Db& db, const std::string& orderId);
// An order of the caller's organisation (404 "Commande introuvable"), within the STAFF store scope.
Row requireOrder(Ctx& c, const std::string& orderId);
bool isOpenOrder(const Row& order);
// The store's open orders, newest first: [{id, reference, customerName, total}].
Json openOrdersJson(Db& db, const std::string& orgId, const std::string& storeId);
// Cancels a PENDING order without a running session, whose payment (if any) was not credited to a shift that is
// closed since (409 otherwise), and gives its stock back.
void cancelOrder(Ctx& c, const Row& order);
// Collects an UNPAID order's payment into `shiftId` (none: no drawer). Refused (409) when the order is cancelled or
// already paid, as it stands when the change is made: of two tills collecting at once, one is answered 409.
void markPaid(Db& db, const Row& order, const std::string& method, Instant at, const std::optional<std::string>& shiftId);
// Undoes a payment, taking it out of the shift it was credited to; refused (409) once that shift is closed.
void markUnpaid(Db& db, const Row& order);
std::string nextReference(Db& db, const std::string& orgId);
// An order with no line, UNPAID and PENDING, total 0, made by a session start or a queue link.
std::string createBareOrder(Ctx& c, const std::string& storeId, const std::string& customerName,
                            const std::string& phone, const std::optional<std::string>& shiftId,
                            const std::optional<std::string>& deviceId, const std::string& origin);
void appendBilliardLine(Ctx& c, const std::string& orderId, const std::string& name, double price);
// DELIVERED when every line is ready (and there is one), else PENDING; CANCELLED stays.
void deriveStatus(Db& db, const std::string& orderId);
bool hasRunningSession(Db& db, const std::string& orderId);
std::string formatAmount(double v);

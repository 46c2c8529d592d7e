// What may happen to an order's payment: collected once, and never taken out of a shift that is closed.
#pragma once

enum class MoneyChange { Collect, Undo, Cancel };
enum class MoneyRefusal { None, Cancelled, AlreadyPaid, ClosedShift };

struct OrderMoney {
  bool cancelled = false;
  bool paid = false;
  bool creditedShiftClosed = false;  // the shift its payment was credited to is closed
};

// Why this change of the order's money is refused (409), or None.
MoneyRefusal moneyRefusal(MoneyChange change, const OrderMoney& order);

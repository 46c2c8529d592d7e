#include "rules/payment.hpp"

MoneyRefusal moneyRefusal(MoneyChange change, const OrderMoney& o) {
  switch (change) {
    case MoneyChange::Collect:
      if (o.cancelled) return MoneyRefusal::Cancelled;
      return o.paid ? MoneyRefusal::AlreadyPaid : MoneyRefusal::None;
    case MoneyChange::Undo:
      if (o.cancelled) return MoneyRefusal::Cancelled;
      return o.paid && o.creditedShiftClosed ? MoneyRefusal::ClosedShift : MoneyRefusal::None;
    case MoneyChange::Cancel:
      // A cancelled order is refused by the status rules (only a pending order is cancelled).
      return o.paid && o.creditedShiftClosed ? MoneyRefusal::ClosedShift : MoneyRefusal::None;
  }
  return MoneyRefusal::None;
}

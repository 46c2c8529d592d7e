// A closed shift is final in the database itself: whatever code writes to it, the write is refused.
#include <gtest/gtest.h>

#include "store/db.hpp"
#include "store/schema.hpp"

namespace {

// Each test gets a fresh in-memory database: one closed shift holding a paid order, one open shift
// on another device, and one unpaid order.
class ClosedShiftFinal : public ::testing::Test {
 protected:
  Db db{":memory:"};
  void SetUp() override {
    // The schema must exist before the seed rows go in.
    migrate(db);
    db.script(R"SQL(
INSERT INTO organizations (id, name, slug, created_at) VALUES ('org', 'O', 'o', 0);
INSERT INTO users (id, org_id, full_name, email, email_key, role, password_hash, created_at)
  VALUES ('usr', 'org', 'U', 'u@x', 'u@x', 'ADMIN', 'h', 0);
INSERT INTO stores (id, org_id, name, created_at) VALUES ('sto', 'org', 'S', 0);
INSERT INTO devices (id, org_id, store_id, device_key, name, created_at) VALUES ('dev', 'org', 'sto', 'k', 'D', 0);
INSERT INTO devices (id, org_id, store_id, device_key, name, created_at) VALUES ('dev2', 'org', 'sto', 'k2', 'D2', 0);
INSERT INTO shifts (id, org_id, store_id, device_id, opened_by, opening_cash, closing_cash, cash_variance, status, opened_at, closed_at)
  VALUES ('closed', 'org', 'sto', 'dev', 'usr', 100, 400, 0, 'CLOSED', 0, 1);
INSERT INTO shifts (id, org_id, store_id, device_id, opened_by, opening_cash, status, opened_at)
  VALUES ('open', 'org', 'sto', 'dev2', 'usr', 0, 'OPEN', 2);
INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, payment_method, customer_name,
  customer_phone, total, store_id, created_at, paid_at, paid_shift_id)
  VALUES ('paid', 'org', 1, 'CMD-0001', 'TILL', 'ON_SITE', 'PENDING', 'PAID', 'CASH', 'C', '-', 300, 'sto', 0, 0, 'closed');
INSERT INTO orders (id, org_id, seq, reference, origin, type, status, payment_status, customer_name, customer_phone,
  total, store_id, created_at)
  VALUES ('unpaid', 'org', 2, 'CMD-0002', 'TILL', 'ON_SITE', 'PENDING', 'UNPAID', 'C', '-', 500, 'sto', 0);
)SQL");
  }
};

TEST_F(ClosedShiftFinal, NoWriteMovesItsFigures) {
  struct Case {
    const char* sql;
    bool allowed;
  };
  for (const auto& k : std::vector<Case>{
           {"UPDATE orders SET payment_status = 'UNPAID', payment_method = NULL, paid_shift_id = NULL WHERE id = 'paid'", false},
           {"UPDATE orders SET status = 'CANCELLED' WHERE id = 'paid'", false},
           {"UPDATE orders SET total = total + 100 WHERE id = 'paid'", false},
           {"UPDATE orders SET payment_method = 'CARD' WHERE id = 'paid'", false},
           {"UPDATE orders SET payments = '[]' WHERE id = 'paid'", false},
           {"UPDATE orders SET paid_shift_id = 'open' WHERE id = 'paid'", false},
           {"UPDATE orders SET payment_status = 'PAID', payment_method = 'CASH', paid_shift_id = 'closed' WHERE id = 'unpaid'", false},
           {"UPDATE shifts SET cash_variance = 500 WHERE id = 'closed'", false},
           {"UPDATE shifts SET status = 'OPEN' WHERE id = 'closed'", false},
           // What does not touch its figures goes on: the kitchen's ticks, notes, the other orders and shifts.
           {"UPDATE orders SET status = 'DELIVERED' WHERE id = 'paid'", true},
           {"UPDATE orders SET notes = 'x' WHERE id = 'paid'", true},
           {"UPDATE orders SET payment_status = 'PAID', payment_method = 'CASH', paid_shift_id = 'open' WHERE id = 'unpaid'", true},
           {"UPDATE orders SET status = 'CANCELLED' WHERE id = 'unpaid'", true},
           {"UPDATE shifts SET status = 'CLOSED', closing_cash = 0, cash_variance = 0 WHERE id = 'open'", true},
       }) {
    // A refused write must leave the database as it was.
    std::string before = db.fingerprint();
    bool refused = false;
    try {
      db.exec(k.sql);
    } catch (const DbConstraintError&) {
      refused = true;
    }
    // Paying the unpaid order into the closed shift is refused, while paying it into the open
    // shift passes.
    EXPECT_EQ(!refused, k.allowed) << k.sql;
    if (refused) EXPECT_EQ(db.fingerprint(), before) << k.sql;
  }
}

}  // namespace

// Stock effects of sales, owned by the stock domain.
#pragma once
#include <string>
#include <vector>

#include "server/context.hpp"

struct SaleLine {
  std::string menuItemId;
  int64_t quantity;
  std::vector<std::string> optionIds;
};

// One SALE_DEDUCTION per ingredient used by the lines' recipes (items and chosen options).
void stockOnSale(Ctx& c, const std::string& orderId, const std::string& storeId, const std::string& reference,
                 const std::vector<SaleLine>& lines);
// One SALE_RESTORE per SALE_DEDUCTION of the order, once.
void stockOnCancel(Ctx& c, const std::string& orderId);

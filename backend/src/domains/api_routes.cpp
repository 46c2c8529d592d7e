/*
 * Concatenates the route tables of every domain, in this fixed order, into the single /api table.
 */
#include "domains/domains.hpp"

std::vector<RouteSpec> allRoutes() {
  std::vector<RouteSpec> all;
  for (auto table : {authRoutes, userRoutes, settingsRoutes, catalogueRoutes, storeRoutes, loyaltyRoutes, messagingRoutes, stockRoutes,
                     shiftRoutes, orderRoutes, tableRoutes, uploadRoutes, platformRoutes, intentRoutes}) {
    auto t = table();
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

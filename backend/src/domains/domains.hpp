// Route tables of every domain, concatenated by allRoutes().
#pragma once
#include <vector>

#include "server/router.hpp"

std::vector<RouteSpec> authRoutes();
std::vector<RouteSpec> userRoutes();
std::vector<RouteSpec> settingsRoutes();
std::vector<RouteSpec> catalogueRoutes();
std::vector<RouteSpec> storeRoutes();
std::vector<RouteSpec> loyaltyRoutes();
std::vector<RouteSpec> messagingRoutes();
std::vector<RouteSpec> stockRoutes();
std::vector<RouteSpec> shiftRoutes();
std::vector<RouteSpec> orderRoutes();
std::vector<RouteSpec> tableRoutes();
std::vector<RouteSpec> uploadRoutes();
std::vector<RouteSpec> platformRoutes();
std::vector<RouteSpec> intentRoutes();

// The /api table: every domain's routes.
std::vector<RouteSpec> allRoutes();
// Outside /api: the media host (/media) and the download portal (/downloads).
std::vector<RouteSpec> mediaRoutes();
std::vector<RouteSpec> downloadRoutes();

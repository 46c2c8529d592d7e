// Test-control routes on domain data: seeded web orders, the WhatsApp link, the outbox, expired tokens.
#pragma once
#include <vector>

#include "server/router.hpp"

std::vector<RouteSpec> testHookRoutes();

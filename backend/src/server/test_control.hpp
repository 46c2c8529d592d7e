// /__test/* routes on the server's own state (reset, clock, tokens, faults, manifest), mounted only when the test
// control setting is on. The routes on domain data are the test hooks of the domains.
#pragma once
#include <vector>

#include "server/router.hpp"

std::vector<RouteSpec> testControlRoutes();

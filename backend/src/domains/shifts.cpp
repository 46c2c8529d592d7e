#include "domains/domains.hpp"

std::vector<RouteSpec> shiftRoutes() { return {}; }

#include "domains/domains.hpp"

std::vector<RouteSpec> stockRoutes() { return {}; }

#include "domains/domains.hpp"

std::vector<RouteSpec> orderRoutes() { return {}; }

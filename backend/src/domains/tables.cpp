#include "domains/domains.hpp"

std::vector<RouteSpec> tableRoutes() { return {}; }

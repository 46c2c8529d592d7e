#include "domains/domains.hpp"

std::vector<RouteSpec> uploadRoutes() { return {}; }

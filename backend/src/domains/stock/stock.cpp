// Stock: one route table made of its concerns' tables.
#include "domains/domains.hpp"

std::vector<RouteSpec> ingredientRoutes();
std::vector<RouteSpec> supplierRoutes();
std::vector<RouteSpec> recipeRoutes();
std::vector<RouteSpec> levelRoutes();

std::vector<RouteSpec> stockRoutes() {
  std::vector<RouteSpec> all;
  for (auto table : {ingredientRoutes, supplierRoutes, recipeRoutes, levelRoutes}) {
    auto t = table();
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

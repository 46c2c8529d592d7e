#include "domains/test_hooks.hpp"

std::optional<Json> testHook(App&, Method, const std::string&, const Json&, const httplib::Request&) {
  return std::nullopt;
}

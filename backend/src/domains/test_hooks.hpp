// Test-control routes that touch domain data (seeded orders, WhatsApp state, outbox).
#pragma once
#include <optional>
#include <string>

#include "app.hpp"

namespace httplib {
struct Request;
}

std::optional<Json> testHook(App& app, Method m, const std::string& path, const Json& body,
                             const httplib::Request& req);

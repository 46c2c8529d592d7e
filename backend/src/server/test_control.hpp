// /__test/* routes, served only when the test control setting is on.
#pragma once
#include <string>

#include "app.hpp"

namespace httplib {
struct Request;
}

// Answers the JSON body of a test-control route, or throws ApiError.
Json testControl(App& app, Method m, const std::string& path, const Json& body, const httplib::Request& req);

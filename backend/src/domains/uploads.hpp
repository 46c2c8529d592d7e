// Signed uploads to the local media host, and the media it serves.
#pragma once
#include "app.hpp"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// POST /media/upload (signed multipart) and GET /media/<path>.
void mediaRequest(App& app, Method m, const httplib::Request& req, httplib::Response& res);

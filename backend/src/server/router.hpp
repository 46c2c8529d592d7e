// Route table: literal segments and {name} parameters; a literal segment wins over a parameter. A last segment
// {name*} takes the rest of the path (one segment or more, joined with '/').
#pragma once
#include <map>
#include <string>
#include <vector>

#include "server/reply.hpp"

struct Ctx;
using Handler = Json (*)(Ctx&);

enum class Method { Get, Post, Put, Patch, Delete };
enum class Access { Public, Credentials, Any, Member, Admin, Super };

struct RouteSpec {
  Method method;
  std::string pattern;
  Access access;
  Env env;
  Handler handler;
  // What a write refused for a full disk answers on this route (msg::kDiskFull, that nothing was recorded, when none).
  const char* diskFull = nullptr;
};

const char* methodName(Method m);

class Router {
 public:
  struct Compiled {
    RouteSpec spec;
    std::vector<std::string> segs;
    std::vector<bool> param;
    bool rest = false;
  };
  struct Match {
    const RouteSpec* spec = nullptr;
    std::map<std::string, std::string> params;
  };
  // Throws std::logic_error when two routes share a method and a shape.
  void add(const std::vector<RouteSpec>& specs);
  // 0 when matched, else 404 (no route) or 405 (the path exists under another method).
  int match(Method m, const std::vector<std::string>& segs, Match& out) const;
  const std::vector<Compiled>& routes() const { return routes_; }

 private:
  std::vector<Compiled> routes_;
};

// Splits a raw path on '/', percent-decodes each segment on its own; a control character → ApiError 400.
std::vector<std::string> splitPath(const std::string& rawPath);
std::vector<std::string> patternSegments(const std::string& pattern);

/*
 * Matches request paths against a table of route patterns. add compiles each pattern once into
 * segments with a parameter flag for each, and refuses a second route of the same method and
 * shape. splitPath turns a raw path into decoded segments. match picks the most literal route that
 * fits those segments and fills in its parameter values.
 */
#include "server/router.hpp"

#include <algorithm>
#include <stdexcept>

#include "server/messages.hpp"

const char* methodName(Method m) {
  switch (m) {
    case Method::Get: return "GET";
    case Method::Post: return "POST";
    case Method::Put: return "PUT";
    case Method::Patch: return "PATCH";
    case Method::Delete: return "DELETE";
  }
  // Only for a Method value outside its enumerators.
  return "?";
}

std::vector<std::string> patternSegments(const std::string& pattern) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < pattern.size()) {
    // Slashes are skipped, so "/a//b/" gives a and b with no empty segment.
    if (pattern[i] == '/') { ++i; continue; }
    size_t j = pattern.find('/', i);
    if (j == std::string::npos) j = pattern.size();
    out.push_back(pattern.substr(i, j - i));
    i = j;
  }
  return out;
}

void Router::add(const std::vector<RouteSpec>& specs) {
  for (const auto& s : specs) {
    Compiled c{s, patternSegments(s.pattern), {}};
    // A parameter is a segment between braces with at least one character inside; "{}" is a
    // literal.
    for (const auto& seg : c.segs) c.param.push_back(seg.size() > 2 && seg.front() == '{' && seg.back() == '}');
    // For "{path*}", the '*' before the closing brace is dropped, leaving "{path}" with rest set.
    if (!c.segs.empty() && c.param.back() && c.segs.back()[c.segs.back().size() - 2] == '*') {
      c.rest = true;
      c.segs.back().erase(c.segs.back().size() - 2, 1);
    }
    for (const auto& r : routes_) {
      // Parameter names do not count: /a/{x} and /a/{y} under one method are the same shape.
      if (r.spec.method != s.method || r.segs.size() != c.segs.size() || r.rest != c.rest) continue;
      bool same = true;
      for (size_t k = 0; k < c.segs.size() && same; ++k) {
        if (r.param[k] != c.param[k]) same = false;
        else if (!c.param[k] && r.segs[k] != c.segs[k]) same = false;
      }
      if (same) throw std::logic_error(std::string("duplicate route shape: ") + methodName(s.method) + " " + s.pattern);
    }
    routes_.push_back(std::move(c));
  }
}

static bool fits(const Router::Compiled& r, const std::vector<std::string>& segs) {
  // A rest route needs at least as many segments as its pattern; its last parameter takes any
  // surplus.
  if (r.rest ? segs.size() < r.segs.size() : r.segs.size() != segs.size()) return false;
  for (size_t k = 0; k < r.segs.size(); ++k) {
    if (r.param[k]) {
      // A parameter never matches an empty segment, such as the one "a//b" leaves.
      if (segs[k].empty()) return false;
    } else if (r.segs[k] != segs[k]) {
      return false;
    }
  }
  return true;
}

int Router::match(Method m, const std::vector<std::string>& segs, Match& out) const {
  const Compiled* best = nullptr;
  bool otherMethod = false;
  for (const auto& r : routes_) {
    if (!fits(r, segs)) continue;
    // A path that fits only under other methods ends as 405 rather than 404.
    if (r.spec.method != m) { otherMethod = true; continue; }
    if (!best) { best = &r; continue; }
    // Precedence: the first segment where they differ decides; a literal wins.
    for (size_t k = 0; k < std::min(r.segs.size(), best->segs.size()); ++k) {
      if (r.param[k] != best->param[k]) {
        if (!r.param[k]) best = &r;
        break;
      }
    }
  }
  if (!best) return otherMethod ? 405 : 404;
  out.spec = &best->spec;
  out.params.clear();
  for (size_t k = 0; k < best->segs.size(); ++k)
    if (best->param[k]) out.params[best->segs[k].substr(1, best->segs[k].size() - 2)] = segs[k];
  if (best->rest) {
    std::string& tail = out.params[best->segs.back().substr(1, best->segs.back().size() - 2)];
    // Example: /media/{path*} on /media/a/b first sets path to "a", then appends "/b" to make
    // "a/b".
    for (size_t k = best->segs.size(); k < segs.size(); ++k) tail += "/" + segs[k];
  }
  return 0;
}

static int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string> splitPath(const std::string& rawPath) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= rawPath.size()) {
    size_t j = rawPath.find('/', i);
    if (j == std::string::npos) j = rawPath.size();
    std::string raw = rawPath.substr(i, j - i), seg;
    for (size_t k = 0; k < raw.size(); ++k) {
      // Each segment is decoded on its own after the split, so %2F stays inside its segment as
      // '/'.
      if (raw[k] == '%' && k + 2 < raw.size() + 0 && hexVal(raw[k + 1]) >= 0 && hexVal(raw[k + 2]) >= 0) {
        seg += static_cast<char>(hexVal(raw[k + 1]) * 16 + hexVal(raw[k + 2]));
        k += 2;
      } else {
        seg += raw[k];
      }
    }
    for (unsigned char c : seg)
      if (c < 0x20 || c == 0x7f) throw ApiError(400, msg::kBadPath);
    // Drops the empty segment before a leading '/', and a trailing empty one when others exist. So
    // "/api/" gives [api], "/" gives one empty segment, and "a//b" keeps its empty middle one.
    if (!(i == 0 && seg.empty()) && !(j == rawPath.size() && seg.empty() && !out.empty())) out.push_back(seg);
    if (j == rawPath.size()) break;
    i = j + 1;
  }
  return out;
}

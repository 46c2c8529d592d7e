/*
 * Reads typed values out of a JSON object or a query-parameter map and turns each missing,
 * mistyped or out-of-range value into a call to bad with a French text. Body and Query only hold
 * references, so the JSON or the map must outlive them. Numbers go through fits, which checks them
 * against ceilings kept in process-wide atomics that setNumberLimits replaces and numberLimits
 * reads back.
 */
#include "server/body.hpp"

#include <atomic>
#include <cmath>
#include <regex>

#include "server/messages.hpp"

namespace {
// Atomics, so the limits can be replaced while request threads read them; numberLimits loads the
// two ceilings one after the other.
std::atomic<double> gAmountCeiling{NumberLimits{}.amount};
std::atomic<double> gQuantityCeiling{NumberLimits{}.quantity};

bool fits(const std::string& k, double d) { return withinLimits(d, numberKind(k), numberLimits()); }
}  // namespace

void setNumberLimits(const NumberLimits& limits) {
  gAmountCeiling = limits.amount;
  gQuantityCeiling = limits.quantity;
}

NumberLimits numberLimits() { return NumberLimits{gAmountCeiling.load(), gQuantityCeiling.load()}; }

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\v\f";
  size_t a = s.find_first_not_of(ws);
  // An all-whitespace string becomes empty.
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

std::string lower(const std::string& s) {
  std::string out = s;
  // Works byte by byte; the cast to unsigned char keeps bytes above 127 defined for tolower.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Counts code points by skipping UTF-8 continuation bytes, so é counts as one.
static size_t utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void Body::required(const std::string& k) { bad("Champ requis : " + k); }
void Body::wrongType(const std::string& k, const char* expected) {
  bad("Type invalide pour " + k + " : " + expected + " attendu");
}
void Body::invalid(const std::string& k) { bad("Valeur invalide pour " + k); }

bool isIntegral(const Json& v) {
  if (v.is_number_integer() || v.is_number_unsigned()) return true;
  if (v.is_number_float()) {
    double d = v.get<double>();
    // A float counts only when it is whole and under 9e15 in size, so 3.0 is read as 3 and the
    // later cast to int64_t is exact.
    return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
  }
  return false;
}

std::string Body::str(const std::string& k, size_t max) const {
  // A null value is treated as absent and gives "Champ requis".
  if (!present(k)) required(k);
  const Json& v = j_.at(k);
  if (!v.is_string()) wrongType(k, "texte");
  std::string s = v.get<std::string>();
  // The limit is in code points and is checked before any trimming.
  if (utf8Length(s) > max) bad("Texte trop long : " + k);
  return s;
}

std::optional<std::string> Body::optStr(const std::string& k, size_t max) const {
  if (!present(k)) return std::nullopt;
  return str(k, max);
}

std::string Body::text(const std::string& k, size_t max, const char* blankMsg) const {
  if (!present(k)) {
    if (blankMsg) bad(blankMsg);
    required(k);
  }
  // Trimming comes after the length check, so surrounding spaces count toward max.
  std::string s = trim(str(k, max));
  if (s.empty()) {
    if (blankMsg) bad(blankMsg);
    required(k);
  }
  return s;
}

double Body::num(const std::string& k) const {
  if (!present(k)) required(k);
  const Json& v = j_.at(k);
  if (!v.is_number()) wrongType(k, "nombre");
  double d = v.get<double>();
  if (!std::isfinite(d)) invalid(k);
  if (!fits(k, d)) bad(msg::kOutOfLimits + k);
  return d;
}

std::optional<double> Body::optNum(const std::string& k) const {
  if (!present(k)) return std::nullopt;
  return num(k);
}

std::optional<double> Body::numMsg(const std::string& k, const char* msg, double min, bool req) const {
  // Uses has, not present: an explicit null gives msg instead of "Champ requis".
  if (!has(k)) {
    if (req) required(k);
    return std::nullopt;
  }
  const Json& v = j_.at(k);
  if (v.is_null()) bad(msg);
  if (!v.is_number()) wrongType(k, "nombre");
  double d = v.get<double>();
  // NaN, infinity, a value below min and a value beyond the limits all give the same msg.
  if (!std::isfinite(d) || d < min || !fits(k, d)) bad(msg);
  return d;
}

int64_t Body::intg(const std::string& k, int64_t min, int64_t max) const {
  if (!present(k)) required(k);
  const Json& v = j_.at(k);
  if (!v.is_number()) wrongType(k, "entier");
  if (!isIntegral(v)) invalid(k);
  int64_t n = v.is_number_float() ? static_cast<int64_t>(v.get<double>()) : v.get<int64_t>();
  // Unsigned values above INT64_MAX are refused, and every accepted value must lie within [min,
  // max].
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) invalid(k);
  if (n < min || n > max) invalid(k);
  return n;
}

std::optional<int64_t> Body::optIntg(const std::string& k, int64_t min, int64_t max) const {
  if (!present(k)) return std::nullopt;
  return intg(k, min, max);
}

bool Body::boolean(const std::string& k) const {
  if (!present(k)) required(k);
  const Json& v = j_.at(k);
  if (!v.is_boolean()) wrongType(k, "booléen");
  return v.get<bool>();
}

std::optional<bool> Body::optBool(const std::string& k) const {
  if (!present(k)) return std::nullopt;
  return boolean(k);
}

// Compares exactly, case included, on a string read with the default kTextMax length.
std::string Body::oneOf(const std::string& k, std::initializer_list<const char*> values) const {
  std::string s = str(k);
  for (const char* v : values)
    if (s == v) return s;
  invalid(k);
}

const Json& Body::array(const std::string& k) const {
  if (!present(k)) required(k);
  const Json& v = j_.at(k);
  if (!v.is_array()) wrongType(k, "liste");
  return v;
}

const Json& Body::object(const std::string& k) const {
  if (!present(k)) required(k);
  const Json& v = j_.at(k);
  if (!v.is_object()) wrongType(k, "objet");
  return v;
}

Instant Body::time(const std::string& k) const {
  std::string s = str(k);
  auto t = isoParse(s);
  if (!t) bad("Date invalide : " + k);
  return *t;
}

std::optional<std::string> Query::opt(const std::string& k) const {
  auto it = p_.find(k);
  // When a key repeats, find yields one of its values and the others are not seen.
  if (it == p_.end()) return std::nullopt;
  return it->second;
}

std::string Query::req(const std::string& k) const {
  auto v = opt(k);
  // An empty value counts as missing.
  if (!v || v->empty()) bad("Paramètre requis : " + k);
  return *v;
}

std::optional<int64_t> Query::optInt(const std::string& k, int64_t min, int64_t max) const {
  auto v = opt(k);
  if (!v) return std::nullopt;
  // Only 1 to 15 digits are accepted: no sign, so negatives are refused, and stoll cannot
  // overflow.
  static const std::regex re(R"(^\d{1,15}$)");
  if (!std::regex_match(*v, re)) bad("Paramètre invalide : " + k);
  int64_t n = std::stoll(*v);
  if (n < min || n > max) bad("Paramètre invalide : " + k);
  return n;
}

std::optional<Instant> Query::optTime(const std::string& k) const {
  auto v = opt(k);
  if (!v) return std::nullopt;
  auto t = isoParse(*v);
  if (!t) bad("Date invalide : " + k);
  return t;
}

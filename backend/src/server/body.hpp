// Typed readers for JSON bodies and query strings; every refusal is a 400 with a French text.
#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "rules/limits.hpp"
#include "server/clock.hpp"
#include "server/reply.hpp"

inline constexpr size_t kNameMax = 200;
inline constexpr size_t kTextMax = 2000;
inline constexpr size_t kNoteMax = 1000;

// The ceilings num, optNum and numMsg apply; set once from the settings when the back-end starts.
void setNumberLimits(const NumberLimits& limits);
NumberLimits numberLimits();

std::string trim(const std::string& s);
std::string lower(const std::string& s);

class Body {
 public:
  explicit Body(const Json& j) : j_(j) {}
  bool has(const std::string& k) const { return j_.contains(k); }
  bool isNull(const std::string& k) const { return j_.contains(k) && j_.at(k).is_null(); }
  bool present(const std::string& k) const { return has(k) && !isNull(k); }
  const Json& raw(const std::string& k) const { return j_.at(k); }

  std::string str(const std::string& k, size_t max = kTextMax) const;                 // required string
  std::optional<std::string> optStr(const std::string& k, size_t max = kTextMax) const;  // absent/null → none
  // Trimmed and non-blank; blank gives blankMsg (or "Champ requis : k").
  std::string text(const std::string& k, size_t max, const char* blankMsg = nullptr) const;
  // Numbers are finite and within the limits of their kind (see rules/limits.hpp), else 400.
  double num(const std::string& k) const;  // required; "Valeur hors limites : k" beyond the limits
  std::optional<double> optNum(const std::string& k) const;
  // A number with a domain text for null, non-finite, below min or beyond the limits; absent → "Champ requis" when required.
  std::optional<double> numMsg(const std::string& k, const char* msg, double min, bool required) const;
  int64_t intg(const std::string& k, int64_t min, int64_t max) const;
  std::optional<int64_t> optIntg(const std::string& k, int64_t min, int64_t max) const;
  bool boolean(const std::string& k) const;
  std::optional<bool> optBool(const std::string& k) const;
  std::string oneOf(const std::string& k, std::initializer_list<const char*> values) const;
  const Json& array(const std::string& k) const;
  const Json& object(const std::string& k) const;
  Instant time(const std::string& k) const;

  [[noreturn]] static void required(const std::string& k);
  [[noreturn]] static void wrongType(const std::string& k, const char* expected);
  [[noreturn]] static void invalid(const std::string& k);

 private:
  const Json& j_;
};

bool isIntegral(const Json& v);

class Query {
 public:
  explicit Query(const std::multimap<std::string, std::string>& p) : p_(p) {}
  std::optional<std::string> opt(const std::string& k) const;
  std::string req(const std::string& k) const;
  std::optional<int64_t> optInt(const std::string& k, int64_t min, int64_t max) const;
  std::optional<Instant> optTime(const std::string& k) const;

 private:
  const std::multimap<std::string, std::string>& p_;
};

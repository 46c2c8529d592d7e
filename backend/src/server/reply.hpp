// Envelopes, refusals and JSON emission helpers: the only code that shapes an /api answer.
#pragma once
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

struct ApiError : std::exception {
  int status;
  std::string message;
  ApiError(int s, std::string m) : status(s), message(std::move(m)) {}
  const char* what() const noexcept override { return message.c_str(); }
};

[[noreturn]] void bad(const std::string& msg);
[[noreturn]] void unauthorized(const std::string& msg);
[[noreturn]] void forbidden(const std::string& msg);
[[noreturn]] void notFound(const std::string& record);  // "<record> introuvable"
[[noreturn]] void conflict(const std::string& msg);
[[noreturn]] void tooLarge();
[[noreturn]] void throttled();

enum class Env { Body, Result, Data };

Json wrap(Env env, Json payload);
std::string errorBody(const std::string& message);
// Dumps with UTF-8 kept as is and invalid sequences replaced.
std::string dumpJson(const Json& j);
// The envelope around a payload already written as JSON text, written in place: a text given this much spare
// capacity is not copied.
inline constexpr size_t kEnvelopeRoom = 16;
std::string wrapDumped(Env env, std::string payloadText);

// Money and other decimals: an integer when whole, else the double.
Json money(double v);
Json moneyOrNull(const std::optional<double>& v);

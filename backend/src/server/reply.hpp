// Envelopes, refusals and JSON emission helpers: the only code that shapes an /api answer.
#pragma once
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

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
// The text written before and after a payload in that envelope.
std::string_view envelopeStart(Env env);
std::string_view envelopeEnd(Env env);
// The same JSON text in ASCII only: every character past U+007F written as a \uXXXX escape (a pair of them past
// U+FFFF), an invalid UTF-8 byte as \ufffd. JSON's own characters are all ASCII, so only the insides of strings
// change. A web view decodes and parses one-byte text several times faster than text that needs two bytes per
// character, which a single "é" in a list of thousands of orders otherwise makes it.
std::string asciiJson(std::string text);
// Appends `text` as a JSON string in ASCII only, as asciiJson would write it: quotes, backslashes and control
// characters escaped, every character past U+007F as \uXXXX, an invalid UTF-8 byte as \ufffd.
void putAsciiString(std::string& out, std::string_view text);

// Money and other decimals: an integer when whole, else the double.
Json money(double v);
Json moneyOrNull(const std::optional<double>& v);

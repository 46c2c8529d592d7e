// How a request's body is delimited, read from its head before any byte of the body: whether a body is read, how
// far, or whether the request is refused first. Pure functions, no socket.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The length of the head at the start of `bytes` (request line, header lines and the blank line after them), or
// none while it is incomplete. `from`: where its end may be, at the earliest (the bytes before were looked at already).
std::optional<size_t> headLength(std::string_view bytes, size_t from = 0);

struct Framing {
  enum class Kind { None, Length, Chunked };
  Kind kind = Kind::None;
  uint64_t length = 0;           // Kind::Length: the body's bytes
  uint64_t limit = 0;            // the most body bytes the route takes
  int refusal = 0;               // 0, or the status that refuses the request before its body is read
  const char* text = nullptr;    // the refusal's text
  bool expectContinue = false;   // the client waits for "100 Continue" before it sends the body
};

// The framing of a complete head. `limitFor(path)` is the most body bytes the route of that path takes.
Framing readFraming(std::string_view head, const std::function<uint64_t(const std::string&)>& limitFor);

// The head of a chunked request once its body is read whole: the same head with its framing headers (and any
// Expect) replaced by the length of that body.
std::string withLength(std::string_view head, uint64_t length);

// A chunked body decoded as its bytes come, never beyond its limit: a chunk that would pass it is refused as soon
// as its size line is read, before its data.
class ChunkedBody {
 public:
  enum class State { More, Done, TooLarge, Malformed };
  explicit ChunkedBody(uint64_t limit) : limit_(limit) {}
  // Decodes from `in`, appending the data to `out`; `used` is how much of `in` it took (the bytes after the body's
  // end belong to the next request).
  State feed(std::string_view in, size_t& used, std::string& out);

 private:
  enum class Step { Size, Data, DataEnd, Trailer };
  State line(std::string_view text);
  uint64_t limit_;
  uint64_t total_ = 0;
  uint64_t left_ = 0;  // of the chunk being read
  Step step_ = Step::Size;
  std::string line_;   // the part of a line read so far
  size_t trailer_ = 0;
};

// The whole answer for a refusal written before the request reaches a route: JSON error, CORS, connection closed.
std::string refusalAnswer(int status, const char* text);

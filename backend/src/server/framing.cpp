/*
 * Decides from a request's head how its body is delimited, and decodes a chunked body as it
 * arrives. readFraming walks the header lines once, gathering lengths, codings and Expect, then
 * settles on a kind or on a refusal status with its text. ChunkedBody keeps its step, its partial
 * line and its running total between feed calls, so the bytes may come in any pieces. withLength
 * turns a chunked head into one with a plain length, and refusalAnswer writes a refusal as a JSON
 * reply that closes the connection.
 */
#include "server/framing.hpp"

#include "server/body.hpp"
#include "server/messages.hpp"
#include "server/reply.hpp"

namespace {

// The longest chunk-size line (with its extensions) or trailer line, and all trailer lines together.
constexpr size_t kLineMax = 4096;
constexpr size_t kTrailerMax = 8192;

std::string_view stripCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Calls fn(line) for each line of the head after the request line, without its line end, up to the blank line.
template <class Fn>
void eachHeaderLine(std::string_view head, Fn fn) {
  // Skips the request line by starting after the first newline; a last line with no newline is
  // still passed.
  size_t at = head.find('\n');
  while (at != std::string_view::npos && at + 1 < head.size()) {
    size_t next = head.find('\n', at + 1);
    std::string_view line = stripCr(head.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
    if (line.empty()) break;
    fn(line);
    at = next;
  }
}

bool isDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Framing refuse(Framing f, int status, const char* text) {
  f.refusal = status;
  f.text = text;
  return f;
}

}  // namespace

// When both blank-line forms occur, the earlier wins: in "A\n\nB\r\n\r\n" the LF pair at 1 gives
// 3.
std::optional<size_t> headLength(std::string_view bytes, size_t from) {
  size_t crlf = bytes.find("\r\n\r\n", from), lf = bytes.find("\n\n", from);
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
  if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) return crlf + 4;
  return lf + 2;
}

Framing readFraming(std::string_view head, const std::function<uint64_t(const std::string&)>& limitFor) {
  Framing f;
  std::string_view requestLine = stripCr(head.substr(0, head.find('\n')));
  size_t sp = requestLine.find(' ');
  std::string method(requestLine.substr(0, sp));
  std::string_view target = sp == std::string_view::npos ? std::string_view{} : requestLine.substr(sp + 1);
  target = target.substr(0, target.find(' '));
  // Looked up by the path without its query: /items?x=1 takes the limit of /items.
  f.limit = limitFor(std::string(target.substr(0, target.find('?'))));

  bool bad = false, hasLength = false, huge = false;
  std::string codings;
  eachHeaderLine(head, [&](std::string_view line) {
    size_t colon = line.find(':');
    // A folded line, a line with no name, or a name with blanks in it: the body's end could be read two ways.
    if (line[0] == ' ' || line[0] == '\t' || colon == std::string_view::npos || colon == 0 ||
        line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
      bad = true;
      return;
    }
    std::string name = lower(std::string(line.substr(0, colon)));
    std::string value = trim(std::string(line.substr(colon + 1)));
    if (name == "content-length") {
      // One length, said once or repeated the same (a list of equal values counts as one).
      size_t from = 0;
      // Each comma-separated item must be digits, and leading zeros are dropped, so "5, 05" is one
      // length of 5, while "5, 6" is bad.
      while (from <= value.size()) {
        size_t comma = value.find(',', from);
        std::string item = trim(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!isDigits(item)) {
          bad = true;
          return;
        }
        size_t first = item.find_first_not_of('0');
        std::string digits = first == std::string::npos ? "0" : item.substr(first);
        // Eighteen digits always fit, so stoull cannot throw; a longer value is marked huge and
        // refused with 413, unless bad makes it 400 first.
        uint64_t n = digits.size() > 18 ? UINT64_MAX : std::stoull(digits);
        if (digits.size() > 18) huge = true;
        if (hasLength && n != f.length) bad = true;
        f.length = n;
        hasLength = true;
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    } else if (name == "transfer-encoding") {
      // Repeated headers are joined, so two headers each saying chunked fail the check that
      // chunked stands alone.
      codings += (codings.empty() ? "" : ",") + value;
    } else if (name == "expect") {
      f.expectContinue = lower(value) == "100-continue";
    }
  });
  if (!codings.empty()) {
    // Only the chunked coding alone is read; with a length beside it, the body's end could be read two ways.
    if (hasLength || lower(trim(codings)) != "chunked") bad = true;
    f.kind = Framing::Kind::Chunked;
  } else if (hasLength) {
    f.kind = Framing::Kind::Length;
  }
  if (bad) return refuse(f, 400, msg::kBadFraming);
  bool bodyMethod = method == "POST" || method == "PUT" || method == "PATCH";
  // Without either header, only POST, PUT and PATCH are refused; other methods have no body.
  if (f.kind == Framing::Kind::None && bodyMethod) return refuse(f, 411, msg::kLengthRequired);
  if (f.kind == Framing::Kind::Length && (huge || f.length > f.limit)) return refuse(f, 413, msg::kTooLarge);
  return f;
}

// Keeps the request line and every other header with CRLF ends, so the result declares one framing
// only.
std::string withLength(std::string_view head, uint64_t length) {
  std::string out(stripCr(head.substr(0, head.find('\n'))));
  out += "\r\n";
  eachHeaderLine(head, [&](std::string_view line) {
    std::string name = lower(trim(std::string(line.substr(0, line.find(':')))));
    if (name == "content-length" || name == "transfer-encoding" || name == "expect") return;
    out.append(line);
    out += "\r\n";
  });
  out += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  return out;
}

ChunkedBody::State ChunkedBody::line(std::string_view text) {
  switch (step_) {
    case Step::Size: {
      size_t end = text.find_first_of("; \t");
      std::string_view digits = text.substr(0, end);
      if (digits.empty()) return State::Malformed;
      // Only blanks may stand before a ';' that opens extensions, which are not read: "1a ;x" is
      // 26, "1a z" is malformed.
      for (char c : text.substr(digits.size())) {
        if (c == ';') break;
        if (c != ' ' && c != '\t') return State::Malformed;
      }
      uint64_t size = 0;
      for (char c : digits) {
        int d = hexDigit(c);
        if (d < 0) return State::Malformed;
        // Checked before multiplying, so size cannot wrap; leading zeros leave size at 0 and never
        // trip it.
        if (size > (UINT64_MAX >> 4)) return State::TooLarge;
        size = size * 16 + static_cast<uint64_t>(d);
      }
      if (size == 0) {
        step_ = Step::Trailer;
        return State::More;
      }
      // total_ never passes limit_, so the subtraction cannot wrap: with limit 100 and 60 taken, a
      // chunk of 41 is refused before its data.
      if (size > limit_ - total_) return State::TooLarge;
      total_ += size;
      left_ = size;
      step_ = Step::Data;
      return State::More;
    }
    case Step::DataEnd:
      // The line end after a chunk's data must be an empty line.
      if (!text.empty()) return State::Malformed;
      step_ = Step::Size;
      return State::More;
    case Step::Trailer:
      // Trailer lines are only counted, not kept.
      if (text.empty()) return State::Done;
      trailer_ += text.size();
      return trailer_ > kTrailerMax ? State::Malformed : State::More;
    case Step::Data:
      break;
  }
  return State::Malformed;
}

// Returns as soon as a line gives anything other than More, with used just past that line, so what
// follows is left unread.
ChunkedBody::State ChunkedBody::feed(std::string_view in, size_t& used, std::string& out) {
  used = 0;
  while (used < in.size()) {
    if (step_ == Step::Data) {
      // Takes at most what the chunk still owes.
      size_t take = static_cast<size_t>(std::min<uint64_t>(left_, in.size() - used));
      out.append(in.substr(used, take));
      used += take;
      left_ -= take;
      if (left_ == 0) step_ = Step::DataEnd;
      continue;
    }
    size_t nl = in.find('\n', used);
    if (nl == std::string_view::npos) {
      // An unfinished line waits in line_ for the next call, bounded by kLineMax.
      line_.append(in.substr(used));
      used = in.size();
      return line_.size() > kLineMax ? State::Malformed : State::More;
    }
    line_.append(in.substr(used, nl - used));
    used = nl + 1;
    if (line_.size() > kLineMax) return State::Malformed;
    std::string text = std::move(line_);
    line_.clear();
    State s = line(stripCr(text));
    if (s != State::More) return s;
  }
  return State::More;
}

// Statuses other than 400, 411, 413 and 431 get the reason "Error".
std::string refusalAnswer(int status, const char* text) {
  const char* reason = status == 400   ? "Bad Request"
                       : status == 411 ? "Length Required"
                       : status == 413 ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Error";
  std::string body = errorBody(text);
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json; charset=utf-8\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

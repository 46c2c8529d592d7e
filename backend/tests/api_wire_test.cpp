// Requests of every shape, framed well or badly, sent through raw sockets to the real program; its answers are read
// back with a strict HTTP/1.1 parser (Python's h11), as the client that sent them would read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "server/body.hpp"
#include "server/messages.hpp"
#include "support/program.hpp"
#include "support/wire.hpp"

namespace fs = std::filesystem;
using namespace wire;
using namespace std::string_literals;

namespace {

// The answers the strict parser read, in order, and the error that stopped it, if any.
struct Read {
  std::vector<Json> answers;
  std::string error;  // the parser's, empty when every answer was valid
};

// What the strict parser makes of `bytes`, sent in answer to requests of these methods in this HTTP version.
Read strictlyRead(const std::string& bytes, bool closed, const std::vector<std::string>& methods,
                  const std::string& version) {
  // Hex-encodes every byte, so NUL, bare CR and other control bytes reach the Python job intact
  // inside JSON. For example, the byte 0x0d becomes "0d".
  static const char* hex = "0123456789abcdef";
  std::string data;
  for (unsigned char c : bytes) {
    data += hex[c >> 4];
    data += hex[c & 15];
  }
  // Each call writes its job into a fresh directory and removes that directory once the script has
  // finished.
  std::string in = freshDir() + "/job.json";
  std::ofstream(in) << Json{{"methods", methods}, {"version", version}, {"data", data}, {"closed", closed}}.dump();
  std::string cmd = std::string("/usr/bin/python3 ") + H11_READ_SCRIPT + " < " + in;
  FILE* out = ::popen(cmd.c_str(), "r");
  std::string text;
  char buf[4096];
  // Reads the script's whole output. A failed `popen` leaves `text` empty and `rc` at -1.
  for (size_t n; out && (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  int rc = out ? ::pclose(out) : -1;
  fs::remove_all(fs::path(in).parent_path());
  Json j = Json::parse(text, nullptr, false);
  // When the script fails or does not print a JSON object, the result carries an explanation as
  // its error, so the caller's empty-error check fails with that text.
  if (rc != 0 || !j.is_object()) return {{}, "the strict parser did not run (python3-h11 installed?): " + text};
  Read r;
  for (auto& a : j["answers"]) r.answers.push_back(a);
  if (j["error"].is_string()) r.error = j["error"];
  return r;
}

// Empty when the body is not a JSON object or has no `error` field, as for successful answers.
std::string errorOf(const Json& answer) {
  auto j = Json::parse(answer["body"].get<std::string>(), nullptr, false);
  return j.is_object() && j.contains("error") ? j["error"].get<std::string>() : "";
}

// Header names are compared lowercased, so `name` must be given in lowercase.
std::optional<std::string> headerOf(const Json& answer, const std::string& name) {
  for (auto& h : answer["headers"])
    if (lower(h[0].get<std::string>()) == name) return h[1].get<std::string>();
  return std::nullopt;
}

struct Shape {
  std::string name, bytes;
  std::vector<std::string> methods;  // one per request sent
  // For example, the Expect: 100-continue shape lists {100, 200}, because the interim answer is
  // read as one of its own.
  std::vector<int> statuses;         // an interim 100 included
  std::vector<std::string> errors;   // each refusal's text, in order
  std::string version = "1.1";
  bool closes = false;  // the server ends the connection after its last answer
};

// Each test gets its own program running in a fresh directory.
class WireShapes : public ::testing::Test {
 protected:
  std::string dir = freshDir();
  std::unique_ptr<Program> program = std::make_unique<Program>(dir);
  int port = program->port();
  void TearDown() override {
    // The program is stopped before its directory is removed, so its files are not deleted while
    // it still runs.
    program.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// `Api(0)` serves here only to build the login body; no request is sent with it.
const std::string kLogin = Api(0).loginBody("caisse@creperie-du-port.test", "Caisse#2026").dump();
// Sent after a shape's first request to show that the connection is still open and still framed
// correctly.
const std::string kHealth = "GET /api/health HTTP/1.1\r\nHost: till\r\n\r\n";

std::string login(const std::string& headers) { return post("/api/auth/login", headers); }
// A body of 42 bytes gives "Content-Length: 42\r\n".
std::string withLength(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n"; }

TEST_F(WireShapes, EveryShapeIsAnsweredValidlyForItsVersion) {
  Api api(port);
  std::string admin = api.admin();
  std::string store = Api::idByName(api.get("/api/stores", admin).json["data"], "Analakely");
  const std::string orders = "/api/orders?storeId=" + store, auth = "Authorization: Bearer " + admin + "\r\n";
  const std::string chunked = "Transfer-Encoding: chunked\r\n", endChunks = "0\r\n\r\n";
  using V = std::vector<std::string>;
  using S = std::vector<int>;
  // A shape whose `closes` flag is true must end the connection after its last answer. The others
  // are still open when the read stops.
  const std::vector<Shape> shapes = {
      // Smuggling: a body whose end could be read two ways is never read.
      {"a length, then chunks", login(withLength(kLogin) + chunked) + kLogin, {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"chunks, then a length", login(chunked + withLength(kLogin)) + chunk(kLogin) + endChunks, {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"chunked twice", login(chunked + chunked) + chunk(kLogin) + endChunks, {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a coding before chunked", login("Transfer-Encoding: gzip, chunked\r\n") + chunk(kLogin) + endChunks, {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a coding that is not chunked", login("Transfer-Encoding: xchunked\r\n") + kLogin, {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a blank before the colon", login("Transfer-Encoding : chunked\r\n") + chunk(kLogin) + endChunks, {"POST"}, S{400}, V{msg::kMalformedRequest}, "1.1", true},
      {"two lengths", login("Content-Length: 2\r\nContent-Length: 3\r\n") + "{}", {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a length said twice alike", login("Content-Length: " + std::to_string(kLogin.size()) + ", " + std::to_string(kLogin.size()) + "\r\n") + kLogin, {"POST"}, S{200}, V{""}},
      {"a signed length", login("Content-Length: +5\r\n") + "{}   ", {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a length in hexadecimal", login("Content-Length: 0x10\r\n"), {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a length past any number", login("Content-Length: 99999999999999999999999\r\n"), {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      // Heads: control bytes, bare line ends, Host.
      {"a NUL in a header", "GET /api/health HTTP/1.1\r\nHost: till\r\nX-A: a\0b\r\n\r\n"s, {"GET"}, S{400}, V{msg::kMalformedRequest}, "1.1", true},
      {"a control byte in a header", "GET /api/health HTTP/1.1\r\nHost: till\r\nX-A: a\x01" "b\r\n\r\n", {"GET"}, S{400}, V{msg::kMalformedRequest}, "1.1", true},
      {"a bare CR in a header", "GET /api/health HTTP/1.1\r\nHost: till\r\nX-A: a\rb\r\n\r\n", {"GET"}, S{400}, V{msg::kMalformedRequest}, "1.1", true},
      {"bare line ends", "GET /api/health HTTP/1.1\nHost: till\n\n", {"GET"}, S{400}, V{msg::kMalformedRequest}, "1.1", true},
      // A folded line is read as one value with a blank: here a length that is no number.
      {"a folded value", "GET /api/health HTTP/1.1\r\nHost: till\r\nX-A: a\r\n b\r\n\r\n", {"GET"}, S{200}, V{""}},
      {"a folded header", login("Content-Length: 5\r\n Transfer-Encoding: chunked\r\n") + "{}   ", {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"no Host", "GET /api/health HTTP/1.1\r\n\r\n", {"GET"}, S{400}, V{msg::kHostRequired}, "1.1", true},
      {"two Hosts", "GET /api/health HTTP/1.1\r\nHost: till\r\nHost: other\r\n\r\n", {"GET"}, S{400}, V{msg::kHostRequired}, "1.1", true},
      {"a head over 64 KiB", "GET /api/health HTTP/1.1\r\nHost: till\r\nX-A: " + std::string(100000, 'a') + "\r\n\r\n", {"GET"}, S{431}, V{msg::kHeadTooLarge}, "1.1", true},
      {"a target over 64 KiB", "GET /api/health?" + std::string(70000, 'a') + " HTTP/1.1\r\nHost: till\r\n\r\n", {"GET"}, S{431}, V{msg::kHeadTooLarge}, "1.1", true},
      // Targets, methods and versions.
      {"an absolute target", "GET http://till/api/health HTTP/1.1\r\nHost: till\r\n\r\n" + kHealth, {"GET", "GET"}, S{200, 200}, V{"", ""}},
      {"a target that is no path", "GET api/health HTTP/1.1\r\nHost: till\r\n\r\n", {"GET"}, S{400}, V{msg::kBadPath}, "1.1", true},
      {"HEAD", "HEAD /api/health HTTP/1.1\r\nHost: till\r\n\r\n" + kHealth, {"HEAD", "GET"}, S{200, 200}, V{"", ""}},
      {"OPTIONS", "OPTIONS /api/orders HTTP/1.1\r\nHost: till\r\n\r\n" + kHealth, {"OPTIONS", "GET"}, S{204, 200}, V{"", ""}},
      {"an unknown method", "BREW /api/health HTTP/1.1\r\nHost: till\r\n\r\n" + kHealth, {"GET", "GET"}, S{405, 200}, V{msg::kMethodNotAllowed, ""}},
      {"HTTP/1.2", "GET /api/health HTTP/1.2\r\nHost: till\r\n\r\n", {"GET"}, S{505}, V{msg::kVersionNotSupported}, "1.1", true},
      {"HTTP/2.0", "GET /api/health HTTP/2.0\r\nHost: till\r\n\r\n", {"GET"}, S{505}, V{msg::kVersionNotSupported}, "1.1", true},
      {"no version", "GET /api/health HTTP/x\r\nHost: till\r\n\r\n", {"GET"}, S{400}, V{msg::kBadVersion}, "1.1", true},
      {"HTTP/1.0, no Host, closed after", "GET /api/health HTTP/1.0\r\n\r\n", {"GET"}, S{200}, V{""}, "1.0", true},
      {"HTTP/1.0 kept alive", "GET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /api/health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", {"GET", "GET"}, S{200, 200}, V{"", ""}, "1.0"},
      {"HTTP/1.0, a long list without chunks", "GET " + orders + " HTTP/1.0\r\n" + auth + "\r\n", {"GET"}, S{200}, V{""}, "1.0", true},
      {"a long list in chunks", "GET " + orders + " HTTP/1.1\r\nHost: till\r\n" + auth + "\r\n" + kHealth, {"GET", "GET"}, S{200, 200}, V{"", ""}},
      {"Connection: close", "GET /api/health HTTP/1.1\r\nHost: till\r\nConnection: close\r\n\r\n", {"GET"}, S{200}, V{""}, "1.1", true},
      // Bodies.
      {"a GET with a body, then another request", "GET /api/health HTTP/1.1\r\nHost: till\r\nContent-Length: 5\r\n\r\nhello" + kHealth, {"GET", "GET"}, S{200, 200}, V{"", ""}},
      {"a GET with chunks, then another request", "GET /api/health HTTP/1.1\r\nHost: till\r\n" + chunked + "\r\n" + chunk("hello") + endChunks + kHealth, {"GET", "GET"}, S{200, 200}, V{"", ""}},
      {"Expect: 100-continue", login(withLength(kLogin) + "Expect: 100-continue\r\n") + kLogin, {"POST"}, S{100, 200}, V{"", ""}},
      {"a trailer", login(chunked) + chunk(kLogin) + "0\r\nX-Sum: 1\r\n\r\n" + kHealth, {"POST", "GET"}, S{200, 200}, V{"", ""}},
      {"chunk extensions", login(chunked) + "5;a=b;c=\"d e\"\r\n" + kLogin.substr(0, 5) + "\r\n" + chunk(kLogin.substr(5)) + endChunks, {"POST"}, S{200}, V{""}},
      {"chunk sizes with leading zeros", login(chunked) + "000" + chunk(kLogin) + "000" + endChunks, {"POST"}, S{200}, V{""}},
      {"a chunk size past any number", login(chunked) + "fffffffffffffffffff\r\n", {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a chunk size that is no number", login(chunked) + "zz\r\nab\r\n", {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"no chunk size", login(chunked) + "\r\n", {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"a chunk size line without end", login(chunked) + std::string(200000, '1'), {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      {"more data than said", login(chunked) + "2\r\nabc\r\n" + endChunks, {"POST"}, S{400}, V{msg::kBadFraming}, "1.1", true},
      // Never taken for the ends of chunk lines: the body never ends, and its connection closes at the silence bound.
      {"bare line ends in chunks", login(chunked) + "3\nabc\n0\n\n", {"POST"}, S{}, V{}, "1.1", true},
      {"a chunk past the limit, before its data", post("/api/loyalty/cards", chunked) + "100001\r\n", {"POST"}, S{413}, V{msg::kTooLarge}, "1.1", true},
      {"no length on a PATCH", "PATCH /api/orders/o1/status HTTP/1.1\r\nHost: till\r\n\r\n", {"PATCH"}, S{411}, V{msg::kLengthRequired}, "1.1", true},
      {"a length past the limit", post("/api/loyalty/cards", "Content-Length: 1048577\r\n"), {"POST"}, S{413}, V{msg::kTooLarge}, "1.1", true},
  };
  // Each shape runs on its own connection, so one shape's leftover bytes cannot change how the
  // next is read.
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    Wire w(port);
    ASSERT_TRUE(w.send(s.bytes));
    bool closed = false;
    std::string bytes = w.everything(7000, closed, 500);
    EXPECT_EQ(closed, s.closes);
    // No expected statuses means the server must send nothing at all before the connection closes.
    if (s.statuses.empty()) {
      EXPECT_EQ(bytes, "");
      continue;
    }
    // The parser also gets whether the connection closed, which matters for an HTTP/1.0 answer
    // with no length.
    Read r = strictlyRead(bytes, closed, s.methods, s.version);
    EXPECT_EQ(r.error, "") << bytes.substr(0, 400);
    std::vector<int> got;
    for (auto& a : r.answers) got.push_back(a["status"]);
    EXPECT_EQ(got, s.statuses) << bytes.substr(0, 400);
    // Bounded by both lists, so a missing answer shows up only in the status comparison above, not
    // as an out-of-range read.
    for (size_t k = 0; k < r.answers.size() && k < s.errors.size(); ++k) {
      const Json& a = r.answers[k];
      EXPECT_EQ(a["version"], s.version) << k;
      // Only refusals carry an error text. For 1xx and 2xx answers, the matching entry in `errors`
      // is not checked.
      if (a["status"] >= 400) EXPECT_EQ(errorOf(a), s.errors[k]) << k;
      // An HTTP/1.0 client cannot read chunks.
      if (s.version == "1.0") EXPECT_EQ(headerOf(a, "transfer-encoding"), std::nullopt) << k;
    }
  }
  // The long lists were long: their pieces, in chunks or not, made one whole answer.
  Wire w(port);
  // HTTP/1.0 with no length and no chunks: the answer's end is the connection's close, and the
  // whole body must still parse as JSON.
  ASSERT_TRUE(w.send("GET " + orders + " HTTP/1.0\r\n" + auth + "\r\n"));
  bool closed = false;
  Read r = strictlyRead(w.everything(5000, closed, 500), closed, {"GET"}, "1.0");
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_TRUE(Json::parse(r.answers[0]["body"].get<std::string>())["data"].is_array());
}

}  // namespace

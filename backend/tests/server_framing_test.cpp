// How a request's body is delimited, from its head alone, and a chunked body decoded as its bytes come.
#include <gtest/gtest.h>

#include "server/framing.hpp"
#include "server/messages.hpp"

namespace {

// 1 MiB is 1048576 bytes and 13 MiB is 13631488.
constexpr uint64_t kJson = 1 << 20, kUpload = 13 << 20;

// rfind from position 0 is a starts-with test.
uint64_t limitFor(const std::string& path) { return path.rfind("/media/", 0) == 0 ? kUpload : kJson; }

// A request line, a Host header, the given headers and the blank line that ends the head.
std::string head(const std::string& requestLine, const std::string& headers) {
  return requestLine + "\r\nHost: till\r\n" + headers + "\r\n";
}

TEST(Framing, HeadEndsAtTheFirstBlankLine) {
  EXPECT_EQ(headLength("GET / HTTP/1.1\r\nHost: a\r\n"), std::nullopt);
  // The length includes the blank line: 16 + 9 + 2 = 27.
  EXPECT_EQ(headLength("GET / HTTP/1.1\r\nHost: a\r\n\r\n{\"a\":1}"), 27u);
  // Bare line ends also end a head, at 15 + 8 + 1 = 24, and the second request is not counted.
  EXPECT_EQ(headLength("GET / HTTP/1.1\nHost: a\n\nGET / HTTP/1.1\r\n\r\n"), 24u);
  // Bytes coming one at a time, each search starting just before the new byte: the end is found with the last one.
  for (const std::string whole : {"GET / HTTP/1.1\r\nHost: a\r\n\r\n", "GET / HTTP/1.1\nHost: a\n\n"}) {
    std::string in;
    for (size_t k = 0; k < whole.size(); ++k) {
      // Starting three bytes back lets a four-byte terminator split across pieces still be found.
      size_t from = in.size() > 3 ? in.size() - 3 : 0;
      in += whole[k];
      EXPECT_EQ(headLength(in, from).has_value(), k + 1 == whole.size()) << k;
    }
  }
}

TEST(Framing, EachFramingReadFromTheHead) {
  using K = Framing::Kind;
  struct Case {
    std::string name, head;
    int refusal;
    K kind;  // when not refused
    uint64_t length;
  };
  const std::string post = "POST /api/orders HTTP/1.1", upload = "POST /media/upload HTTP/1.1";
  // A length too long for any number is 413, not 400. A list of equal lengths counts as one
  // length.
  for (const auto& c : std::vector<Case>{
           {"length", head(post, "Content-Length: 12\r\n"), 0, K::Length, 12},
           {"length said twice alike", head(post, "Content-Length: 12\r\ncontent-length: 12, 12\r\n"), 0, K::Length, 12},
           {"length at the limit", head(post, "Content-Length: 1048576\r\n"), 0, K::Length, kJson},
           {"length past the limit", head(post, "Content-Length: 1048577\r\n"), 413, K::Length, 0},
           {"length past any number", head(post, "Content-Length: 99999999999999999999999\r\n"), 413, K::Length, 0},
           {"upload within its own limit", head(upload, "Content-Length: 13000000\r\n"), 0, K::Length, 13000000},
           {"upload past it", head(upload, "Content-Length: 13631489\r\n"), 413, K::Length, 0},
           {"chunked", head(post, "Transfer-Encoding: Chunked\r\n"), 0, K::Chunked, 0},
           {"no length on a POST", head(post, ""), 411, K::None, 0},
           {"no length on a PUT", head("PUT /api/menu/categories/c1 HTTP/1.1", ""), 411, K::None, 0},
           {"no length on a PATCH", head("PATCH /api/orders/o1/status HTTP/1.1", ""), 411, K::None, 0},
           {"no body on a GET", head("GET /api/orders HTTP/1.1", ""), 0, K::None, 0},
           {"no body on a DELETE", head("DELETE /api/menu/items/i1 HTTP/1.1", ""), 0, K::None, 0},
           {"two lengths", head(post, "Content-Length: 12\r\nContent-Length: 13\r\n"), 400, K::Length, 0},
           {"a length that is no number", head(post, "Content-Length: 0x10\r\n"), 400, K::Length, 0},
           {"a signed length", head(post, "Content-Length: +5\r\n"), 400, K::Length, 0},
           {"chunks and a length", head(post, "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"), 400, K::Chunked, 0},
           {"another coding", head(post, "Transfer-Encoding: gzip, chunked\r\n"), 400, K::Chunked, 0},
           {"a name with a blank", head(post, "Content-Length : 5\r\n"), 400, K::None, 0},
           {"a folded line", head(post, "Content-Length: 5\r\n Transfer-Encoding: chunked\r\n"), 400, K::Length, 0},
       }) {
    SCOPED_TRACE(c.name);
    Framing f = readFraming(c.head, limitFor);
    EXPECT_EQ(f.refusal, c.refusal);
    if (c.refusal == 0) {
      EXPECT_EQ(f.kind, c.kind);
      EXPECT_EQ(f.length, c.length);
    }
    if (c.refusal == 411) EXPECT_STREQ(f.text, msg::kLengthRequired);
    if (c.refusal == 413) EXPECT_STREQ(f.text, msg::kTooLarge);
    if (c.refusal == 400) EXPECT_STREQ(f.text, msg::kBadFraming);
  }
  // The limit is the one of the path, whatever its query.
  EXPECT_EQ(readFraming(head("POST /media/upload?x=/api HTTP/1.1", "Transfer-Encoding: chunked\r\n"), limitFor).limit,
            kUpload);
  EXPECT_TRUE(readFraming(head(post, "Content-Length: 2\r\nExpect: 100-continue\r\n"), limitFor).expectContinue);
}

TEST(Framing, ChunkedHeadTakesTheLengthOfItsBody) {
  std::string h = "POST /api/orders HTTP/1.1\r\nHost: till\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n"
                  "Content-Type: application/json\r\n\r\n";
  // Transfer-Encoding and Expect are dropped, and Content-Length goes just before the blank line.
  EXPECT_EQ(withLength(h, 42), "POST /api/orders HTTP/1.1\r\nHost: till\r\nContent-Type: application/json\r\n"
                               "Content-Length: 42\r\n\r\n");
}

struct Decoded {
  ChunkedBody::State state;
  std::string body;
  // Bytes the decoder consumed, so a Done state points at the start of the next request.
  size_t used;  // of all the bytes fed
};

// Feeds `bytes` in pieces of `piece` bytes, as they could come from the socket, until the decoder stops.
Decoded decode(const std::string& bytes, uint64_t limit, size_t piece) {
  // One decoder for the whole call keeps its state across pieces.
  ChunkedBody d(limit);
  Decoded out{ChunkedBody::State::More, "", 0};
  // Stops once the state leaves More or every byte has been offered.
  while (out.state == ChunkedBody::State::More && out.used < bytes.size()) {
    size_t used = 0;
    // substr clamps a piece past the end. feed reports in used how many bytes it took.
    out.state = d.feed(std::string_view(bytes).substr(out.used, piece), used, out.body);
    out.used += used;
  }
  return out;
}

TEST(ChunkedBody, DecodesWhateverThePiecesTheBytesComeIn) {
  using S = ChunkedBody::State;
  struct Case {
    std::string name, bytes;
    uint64_t limit;
    S state;
    std::string body;
  };
  // A request follows each body, so the decoder must stop exactly at its end.
  const std::string next = "GET /api/health HTTP/1.1\r\n\r\n";
  // An extension after ';' is skipped, and the second chunk's data is one blank, which gives
  // "hello 0123456789". "A" is hex for ten. Past the limit, the bytes already decoded stay in the
  // body.
  for (const auto& c : std::vector<Case>{
           {"chunks", "5\r\nhello\r\n1;name=value\r\n \r\nA\r\n0123456789\r\n0\r\n\r\n", 100, S::Done, "hello 0123456789"},
           {"a trailer", "3\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n", 100, S::Done, "abc"},
           {"bare line ends", "3\nabc\n0\n\n", 100, S::Done, "abc"},
           {"exactly the limit", "4\r\nabcd\r\n0\r\n\r\n", 4, S::Done, "abcd"},
           {"past the limit", "4\r\nabcd\r\n1\r\n", 4, S::TooLarge, "abcd"},
           {"a size past any number", "fffffffffffffffffff\r\n", 100, S::TooLarge, ""},
           {"a size that is no number", "zz\r\nab\r\n", 100, S::Malformed, ""},
           {"no size", "\r\n", 100, S::Malformed, ""},
           {"more data than said", "2\r\nabc\r\n0\r\n\r\n", 100, S::Malformed, "ab"},
           {"an endless size line", std::string(5000, '1'), 1ull << 62, S::Malformed, ""},
       }) {
    SCOPED_TRACE(c.name);
    // The same bytes in pieces of 1, 2, 7 and 1 MiB must give the same result.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{1} << 20}) {
      Decoded d = decode(c.bytes + next, c.limit, piece);
      EXPECT_EQ(d.state, c.state) << piece;
      EXPECT_EQ(d.body, c.body) << piece;
      // The next request is left where it starts.
      if (c.state == S::Done) EXPECT_EQ(d.used, c.bytes.size()) << piece;
    }
  }
}

TEST(ChunkedBody, AChunkPastTheLimitIsRefusedBeforeItsData) {
  ChunkedBody d(1 << 20);
  std::string out;
  size_t used = 0;
  // 0x100000 is exactly 1 MiB, so a chunk at the limit is accepted.
  EXPECT_EQ(d.feed("100000\r\n", used, out), ChunkedBody::State::More);  // 1 MiB: at the limit
  EXPECT_EQ(d.feed(std::string(1 << 20, 'x') + "\r\n", used, out), ChunkedBody::State::More);
  // The next size line alone is enough to refuse, so none of its data reaches the output.
  EXPECT_EQ(d.feed("1\r\n", used, out), ChunkedBody::State::TooLarge);
  EXPECT_EQ(out.size(), size_t{1} << 20);
}

}  // namespace

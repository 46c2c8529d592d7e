// The real program's connections under clients that frame their bodies oddly, send them without end, pipeline their
// requests or hold connections a byte at a time, beside tills that must still be served.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "server/messages.hpp"
#include "support/program.hpp"
#include "support/wire.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

using namespace wire;

const std::string kLogin = Api(0).loginBody("caisse@creperie-du-port.test", "Caisse#2026").dump();

class Connections : public ::testing::Test {
 protected:
  std::string dir = freshDir();
  std::unique_ptr<Program> program = std::make_unique<Program>(dir);
  int port = program->port();
  void TearDown() override {
    program.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TEST_F(Connections, AChunkedBodyIsRefusedAsSoonAsItPassesItsRoutesLimit) {
  const size_t whole = size_t{600} << 20, piece = size_t{256} << 10;
  const std::string data = chunk(std::string(piece, 'x'));
  long idle = program->peakKib();
  struct Case {
    std::string path;
    size_t limit;
  };
  for (const auto& c : std::vector<Case>{{"/api/loyalty/cards", size_t{1} << 20}, {"/media/upload", size_t{13} << 20}}) {
    SCOPED_TRACE(c.path);
    Wire w(port);
    ASSERT_TRUE(w.send(post(c.path, "Transfer-Encoding: chunked\r\n")));
    size_t sent = 0;
    while (sent < whole && !w.readable(0) && w.send(data)) sent += piece;
    auto answer = w.answers(1, 5000);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].status, 413);
    EXPECT_EQ(answer[0].error(), msg::kTooLarge);
    // Answered once the limit was passed, not at the body's end.
    EXPECT_GT(sent, c.limit);
    EXPECT_LT(sent, c.limit + (size_t{64} << 20));
  }
  EXPECT_LT(program->peakKib() - idle, 32 * 1024) << "the server's memory grew";
  EXPECT_EQ(Api(port).get("/api/health").status, 200);
}

TEST_F(Connections, EachFramingIsReadOrRefusedFromItsHead) {
  struct Case {
    std::string name, bytes;
    int status;
    std::string error;
  };
  const std::string bigHead = "GET /api/health HTTP/1.1\r\nHost: till\r\n" + std::string(70000, 'X');
  for (const auto& c : std::vector<Case>{
           {"no length", post("/api/auth/login", "") + kLogin, 411, msg::kLengthRequired},
           {"no length on a PUT", "PUT /api/menu/categories/c HTTP/1.1\r\nHost: till\r\n\r\n{}", 411, msg::kLengthRequired},
           {"chunks, with an extension and a trailer",
            post("/api/auth/login", "Transfer-Encoding: chunked\r\n") + chunk(kLogin.substr(0, 9)) + "5;x=y\r\n" +
                kLogin.substr(9, 5) + "\r\n" + chunk(kLogin.substr(14)) + "0\r\nX-After: 1\r\n\r\n",
            200, ""},
           {"chunks after an interim answer",
            post("/api/auth/login", "Transfer-Encoding: chunked\r\nExpect: 100-continue\r\n") + chunk(kLogin) + "0\r\n\r\n",
            200, ""},
           // The head alone: refused without waiting for the body.
           {"a length past the limit", post("/api/loyalty/cards", "Content-Length: 2097152\r\n"), 413, msg::kTooLarge},
           {"chunks and a length", post("/api/auth/login", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n"), 400,
            msg::kBadFraming},
           {"another transfer coding", post("/api/auth/login", "Transfer-Encoding: gzip, chunked\r\n"), 400,
            msg::kBadFraming},
           {"two lengths", post("/api/auth/login", "Content-Length: 2\r\nContent-Length: 3\r\n") + "{}", 400,
            msg::kBadFraming},
           {"a chunk size that is no number", post("/api/auth/login", "Transfer-Encoding: chunked\r\n") + "zz\r\n", 400,
            msg::kBadFraming},
           {"no body on a DELETE", "DELETE /api/menu/items/x HTTP/1.1\r\nHost: till\r\n\r\n", 401, msg::kAuthRequired},
           {"a head without end", bigHead, 431, msg::kHeadTooLarge},
       }) {
    SCOPED_TRACE(c.name);
    Wire w(port);
    ASSERT_TRUE(w.send(c.bytes));
    // The client keeps its side open: the answer does not wait for it to close.
    auto answer = w.answers(1, 3000);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].status, c.status);
    EXPECT_EQ(answer[0].error(), c.error);
  }
}

TEST_F(Connections, PipelinedRequestsAreAnsweredInOrder) {
  const std::string health = "GET /api/health HTTP/1.1\r\nHost: till\r\n\r\n";
  const std::string login = post("/api/auth/login", "Content-Length: " + std::to_string(kLogin.size()) + "\r\n") + kLogin;
  const std::string chunkedLogin =
      post("/api/auth/login", "Transfer-Encoding: chunked\r\n") + chunk(kLogin.substr(0, 10)) + chunk(kLogin.substr(10)) + "0\r\n\r\n";
  {
    Wire w(port);
    ASSERT_TRUE(w.send(health + login + chunkedLogin + "GET /api/nowhere HTTP/1.1\r\nHost: till\r\n\r\n" +
                       "DELETE /api/menu/items/x HTTP/1.1\r\nHost: till\r\n\r\n" + health));
    EXPECT_EQ(statuses(w.answers(6, 5000)), (std::vector<int>{200, 200, 200, 404, 401, 200}));
  }
  // The next head split across two writes, and a body cut from its head.
  Wire w(port);
  ASSERT_TRUE(w.send(health + login.substr(0, 20)));
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(w.send(login.substr(20, login.size() - 30)));
  std::this_thread::sleep_for(milliseconds(300));
  ASSERT_TRUE(w.send(login.substr(login.size() - 10) + health));
  EXPECT_EQ(statuses(w.answers(3, 5000)), (std::vector<int>{200, 200, 200}));
}

std::string gzipped(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST_F(Connections, ACompressedUploadIsRefusedLikeAnyCompressedBody) {
  Api api(port);
  std::string admin = api.admin();
  auto signed_ = api.post("/api/menu/uploads/presign", {{"contentType", "image/png"}, {"fileName", "a.png"}, {"target", "item"}},
                          admin);
  ASSERT_EQ(signed_.status, 200) << signed_.body;
  Json p = signed_.json["result"];
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29) + std::string(64, 'x');
  std::string form;
  auto field = [&](const std::string& name, const std::string& value, const std::string& file = "") {
    form += "--B0undary\r\nContent-Disposition: form-data; name=\"" + name + "\"" +
            (file.empty() ? "" : "; filename=\"" + file + "\"\r\nContent-Type: image/png") + "\r\n\r\n" + value + "\r\n";
  };
  field("file", png, "a.png");
  field("api_key", p["apiKey"]);
  field("timestamp", std::to_string(p["timestamp"].get<int64_t>()));
  field("signature", p["signature"]);
  field("folder", p["folder"]);
  field("public_id", p["publicId"]);
  form += "--B0undary--\r\n";
  httplib::Client cli("127.0.0.1", port);
  const char* type = "multipart/form-data; boundary=B0undary";
  auto refused = cli.Post("/media/upload", {{"Content-Encoding", "gzip"}}, gzipped(form), type);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 415);
  EXPECT_EQ((wire::Answer{refused->status, refused->body}.error()), msg::kCompressedBody);
  // Nothing was stored: the signature has not been used.
  auto plain = cli.Post("/media/upload", form, type);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 200) << plain->body;
}

// A connection that sends a request a byte at a time: when the server closed it, and whether it answered.
struct Trickle {
  std::unique_ptr<Wire> wire;
  Clock::time_point first;
  size_t sent = 0;
  std::optional<Clock::duration> closedAfter;
};

void raiseFileLimit() {
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = std::min<rlim_t>(r.rlim_max, 8192);
  ::setrlimit(RLIMIT_NOFILE, &r);
}

TEST(HeldConnections, KeepNoWorkerFromTheTills) {
  // More connections than the server has workers (64), many times over, each in the program and in this process.
  raiseFileLimit();
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  const size_t held = std::min<size_t>(1100, r.rlim_cur > 300 ? r.rlim_cur - 200 : 100);
  std::string dir = freshDir();
  Program p(dir);
  Api api(p.port());
  std::string admin = api.admin();
  std::string store = Api::idByName(api.get("/api/stores", admin).json["data"], "Analakely");

  // Heads a byte every 3 s: each byte well within the silence allowed, the head never done.
  const std::string head = "GET /api/health HTTP/1.1\r\nHost: till\r\n\r\n";
  std::vector<Trickle> trickles(held);
  for (auto& t : trickles) {
    t.wire = std::make_unique<Wire>(p.port());
    t.first = Clock::now();
    t.sent = t.wire->send(head.substr(0, 1)) ? 1 : 0;
  }
  // A body a byte a second after its head.
  Wire body(p.port());
  ASSERT_TRUE(body.send(post("/api/loyalty/cards", "Content-Length: 1000\r\nAuthorization: Bearer " + admin + "\r\n") + "{"));
  auto bodyStart = Clock::now();
  std::atomic<bool> done{false};
  std::optional<Clock::duration> bodyClosedAfter;
  std::thread holder([&] {
    auto end = Clock::now() + std::chrono::seconds(16);
    size_t open = held;
    auto nextBodyByte = bodyStart + std::chrono::seconds(1);
    while ((open > 0 || !bodyClosedAfter) && Clock::now() < end) {
      std::vector<pollfd> fds;
      for (auto& t : trickles) fds.push_back(pollfd{t.closedAfter ? -1 : t.wire->fd(), POLLIN, 0});
      fds.push_back(pollfd{bodyClosedAfter ? -1 : body.fd(), POLLIN, 0});
      ::poll(fds.data(), fds.size(), 100);
      auto now = Clock::now();
      for (size_t i = 0; i < held; ++i) {
        Trickle& t = trickles[i];
        if (t.closedAfter) continue;
        if (fds[i].revents != 0 && t.wire->closedWithin(0)) {
          t.closedAfter = now - t.first;
          --open;
        } else if (now - t.first >= std::chrono::seconds(3) * t.sent && t.sent < head.size()) {
          t.wire->send(head.substr(t.sent++, 1));
        }
      }
      if (!bodyClosedAfter && fds.back().revents != 0 && body.closedWithin(0)) bodyClosedAfter = now - bodyStart;
      if (!bodyClosedAfter && now >= nextBodyByte) {
        body.send(" ");
        nextBodyByte += std::chrono::seconds(1);
      }
    }
    done = true;
  });

  // Twenty tills sell and poll beside them, each answer well within their time-out.
  std::atomic<int> answered{0}, failed{0};
  std::vector<std::thread> tills;
  for (int k = 0; k < 20; ++k)
    tills.emplace_back([&] {
      httplib::Client cli("127.0.0.1", p.port());
      cli.set_keep_alive(true);
      cli.set_connection_timeout(3, 0);
      cli.set_read_timeout(3, 0);
      httplib::Headers auth = {{"Authorization", "Bearer " + admin}};
      for (auto until = Clock::now() + std::chrono::seconds(3); Clock::now() < until;) {
        auto sale = cli.Post("/api/orders", auth, cashSale(store).dump(), "application/json");
        auto list = cli.Get("/api/orders?storeId=" + store + "&limit=20", auth);
        bool ok = sale && sale->status == 200 && list && list->status == 200;
        ++(ok ? answered : failed);
        std::this_thread::sleep_for(milliseconds(100));
      }
    });
  for (auto& t : tills) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GE(answered, 20);

  holder.join();
  // Each head was cut a few seconds after its first byte, and the body within its own bound.
  size_t late = 0;
  for (auto& t : trickles)
    if (!t.closedAfter || *t.closedAfter > std::chrono::seconds(9)) ++late;
  EXPECT_EQ(late, 0u) << "of " << held << " held connections";
  ASSERT_TRUE(bodyClosedAfter) << "the body still open after 16 s";
  EXPECT_GT(*bodyClosedAfter, std::chrono::seconds(5));  // not the silence: it never lasted a second
  EXPECT_LT(*bodyClosedAfter, std::chrono::seconds(14));
  EXPECT_EQ(Api(p.port()).get("/api/health").status, 200);
  p.stop(15);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

namespace {

TEST_F(Connections, ALengthWithinItsRoutesLimitIsRead) {
  // At the JSON routes' limit: read whole, then refused for what it is (no token), not for its size.
  {
    Wire w(port);
    const std::string body = "{" + std::string((size_t{1} << 20) - 2, ' ') + "}";
    ASSERT_TRUE(w.send(post("/api/loyalty/cards", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body));
    auto answer = w.answers(1, 5000);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].status, 401);
  }
  // An upload's own limit, by its path whatever its query: the body is waited for, not refused from the head.
  for (const std::string path : {"/media/upload", "/media/upload?x=/api"}) {
    SCOPED_TRACE(path);
    Wire w(port);
    ASSERT_TRUE(w.send(post(path, "Content-Length: 13000000\r\n")));
    EXPECT_EQ(w.answers(1, 500).size(), 0u);
    Wire past(port);
    ASSERT_TRUE(past.send(post(path, "Content-Length: 13631489\r\n")));
    auto refused = past.answers(1, 3000);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, 413);
    Wire chunks(port);
    ASSERT_TRUE(chunks.send(post(path, "Transfer-Encoding: chunked\r\n") + chunk(std::string(size_t{2} << 20, 'x')) + "0\r\n\r\n"));
    auto read = chunks.answers(1, 5000);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_NE(read[0].status, 413);
  }
}

TEST_F(Connections, AnIdleConnectionIsClosedAtItsBound) {
  Wire w(port);
  ASSERT_TRUE(w.send("GET /api/health HTTP/1.1\r\nHost: till\r\n\r\n"));
  ASSERT_EQ(statuses(w.answers(1, 3000)), std::vector<int>{200});
  auto t0 = Clock::now();
  // Kept alive for the next request, then closed after 5 s of silence.
  EXPECT_FALSE(w.closedWithin(4000));
  EXPECT_TRUE(w.closedWithin(3000));
  EXPECT_LT(Clock::now() - t0, milliseconds(7000));
}

TEST(HeldConnections, MediaReadersThatStopReadingHoldABoundedBuffer) {
  raiseFileLimit();
  std::string dir = freshDir();
  Program p(dir);
  Api api(p.port());
  std::string admin = api.admin();
  Json signed_ = api.post("/api/config/uploads/hero-video/presign", {{"contentType", "video/mp4"}}, admin).json["result"];
  ASSERT_TRUE(signed_.contains("publicUrl")) << signed_.dump();
  const size_t size = size_t{12} << 20;
  std::string video = std::string("\0\0\0\x18" "ftypisom", 12) + std::string(size - 12, 'v');
  httplib::Client cli("127.0.0.1", p.port());
  httplib::MultipartFormDataItems form = {{"file", video, "v.mp4", "video/mp4"},
                                          {"api_key", signed_["apiKey"], "", ""},
                                          {"timestamp", std::to_string(signed_["timestamp"].get<int64_t>()), "", ""},
                                          {"signature", signed_["signature"], "", ""},
                                          {"folder", signed_["folder"], "", ""},
                                          {"public_id", signed_["publicId"], "", ""}};
  auto uploaded = cli.Post("/media/upload", form);
  ASSERT_TRUE(uploaded);
  ASSERT_EQ(uploaded->status, 200) << uploaded->body;
  std::string url = signed_["publicUrl"];
  const std::string get = "GET " + url.substr(url.find("/media/")) + " HTTP/1.1\r\nHost: till\r\n\r\n";
  video = std::string();
  long before = p.peakKib();
  size_t held = p.openSockets();

  // A hundred readers ask for the video and read nothing.
  std::vector<std::unique_ptr<Wire>> readers;
  for (int k = 0; k < 100; ++k) {
    readers.push_back(std::make_unique<Wire>(p.port(), 128 << 10));
    ASSERT_TRUE(readers.back()->send(get));
  }
  auto start = Clock::now();
  std::this_thread::sleep_for(milliseconds(1500));
  // A till is answered beside them, and the server holds a piece of the file for each, not the file.
  auto t0 = Clock::now();
  auto sale = api.post("/api/orders", cashSale(storeOf(api, admin)), admin);
  EXPECT_EQ(sale.status, 200) << sale.body;
  EXPECT_LT(Clock::now() - t0, milliseconds(1000));
  EXPECT_LT(p.peakKib() - before, 64 * 1024) << "the server's memory grew by the readers";

  // Stopped readers are closed at the silence bound: the server holds none of their sockets any longer.
  EXPECT_GE(p.openSockets(), held + readers.size());
  std::this_thread::sleep_for(std::chrono::seconds(8) - (Clock::now() - start));
  EXPECT_LE(p.openSockets(), held + 2);
  readers.clear();
  // A reader that reads gets the whole file.
  auto whole = cli.Get(url.substr(url.find("/media/")));
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body.size(), size);
  p.stop(15);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

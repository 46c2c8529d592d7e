// The server under awkward clients: slow and idle connections, foreign content types, foreign stores.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "support/test_backend.hpp"

namespace {

// A raw connection to the back-end, closed when it goes.
struct RawSocket {
  int fd = -1;
  explicit RawSocket(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
  }
  ~RawSocket() { ::close(fd); }
  void send(const std::string& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string readSome() {
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
};

class ServerTest : public ::testing::Test {
 protected:
  TestBackend b;
  Api api{b.port()};
};

TEST_F(ServerTest, SlowAndIdleClientsDoNotHoldUpAnotherCaller) {
  std::vector<std::unique_ptr<RawSocket>> clients;
  // Half-sent requests, then silence: each keeps its connection until the read time-out (5 s).
  for (int k = 0; k < 64; ++k) {
    clients.push_back(std::make_unique<RawSocket>(b.port()));
    clients.back()->send("POST /api/orders HTTP/1.1\r\nHost: till\r\nContent-Type: application/json\r\nContent-Length: 400\r\n\r\n{\"ty");
  }
  // Keep-alive clients that asked once and keep their connection open, as a web view does.
  for (int k = 0; k < 20; ++k) {
    clients.push_back(std::make_unique<RawSocket>(b.port()));
    clients.back()->send("GET /api/health HTTP/1.1\r\nHost: till\r\n\r\n");
    EXPECT_NE(clients.back()->readSome().find("200 OK"), std::string::npos);
  }
  // Another caller is answered at once, well inside the slow clients' time-out.
  httplib::Client cli("127.0.0.1", b.port());
  cli.set_connection_timeout(2, 0);
  cli.set_read_timeout(2, 0);
  auto health = cli.Get("/api/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  auto login = cli.Post("/api/auth/login", api.loginBody("caisse@creperie-du-port.test", "Caisse#2026").dump(),
                        "application/json");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->status, 200);
}

TEST_F(ServerTest, JsonRoutesRefuseAnotherContentType) {
  std::string t = api.staff(), admin = api.admin();
  std::string before = b.fingerprint();
  struct Case {
    std::string type;
    int status;
  };
  for (const auto& [type, status] : std::vector<Case>{{"text/plain", 415},
                                                      {"application/x-www-form-urlencoded", 415},
                                                      {"application/json; charset=utf-8", 400},
                                                      {"Application/JSON", 400}}) {
    SCOPED_TRACE(type);
    auto r = api.raw("POST", "/api/shifts", R"({"openingCash": 0})", t, {{"Content-Type", type}});
    EXPECT_EQ(r.status, status);
    if (status == 415) EXPECT_EQ(r.error(), "Type de contenu non pris en charge : application/json attendu");
  }
  // A form's parts are a body too, though they are not in the request's body text (a card was made from it).
  httplib::Client cli("127.0.0.1", b.port());
  auto form = cli.Post("/api/loyalty/cards", {{"Authorization", "Bearer " + admin}},
                       httplib::MultipartFormDataItems{{"name", "x", "", ""}});
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 415);
  EXPECT_EQ(b.fingerprint(), before);
  // A request without a body is fine whatever it declares.
  auto logout = cli.Post("/api/auth/logout", "", "text/plain");
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->status, 200);
}

TEST_F(ServerTest, DevicesOfAnUnknownOrForeignStoreAre404) {
  std::string t = api.admin();
  auto other = api.otherOrg();
  for (const std::string& store : {std::string("sto_0000000000000000"), other.storeId}) {
    auto r = api.get("/api/devices?storeId=" + store, t);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error(), "Magasin introuvable");
  }
  EXPECT_EQ(api.get("/api/devices?storeId=" + other.storeId, other.token).status, 200);
}

}  // namespace

namespace {

// A long list leaves in ASCII, and reads as the same values; it is never compressed, even for a caller that accepts
// gzip. A short answer keeps its UTF-8.
TEST_F(ServerTest, LongAnswersLeaveInAscii) {
  for (int k = 0; k < 120; ++k)
    ASSERT_EQ(api.post("/__test/orders", {{"organization", "creperie-du-port"}, {"type", "DELIVERY"},
                                          {"paymentStatus", "UNPAID"}, {"customerName", "Client " + std::to_string(k)},
                                          {"items", Json::array({Json{{"name", "Complète 🎱"}, {"price", 12000},
                                                                      {"quantity", 1}}})}})
                  .status,
              200);
  std::string admin = api.admin();
  httplib::Client cli("127.0.0.1", b.port());
  cli.set_decompress(false);
  auto list = cli.Get("/api/orders", {{"Authorization", "Bearer " + admin}, {"Accept-Encoding", "br, gzip"}});
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200);
  ASSERT_GE(list->body.size(), 64u * 1024);
  EXPECT_FALSE(list->has_header("Content-Encoding"));
  for (unsigned char c : list->body) ASSERT_LT(c, 0x80);
  EXPECT_NE(list->body.find(R"(Compl\u00e8te \ud83c\udfb1)"), std::string::npos);
  Json orders = Json::parse(list->body)["data"];
  ASSERT_GE(orders.size(), 120u);
  EXPECT_EQ(orders[0]["customerName"], "Client 119");
  EXPECT_EQ(orders[0]["items"][0]["name"], "Complète 🎱");

  std::string id = orders[0]["id"];
  auto one = cli.Get("/api/orders/" + id, {{"Authorization", "Bearer " + admin}});
  ASSERT_TRUE(one);
  EXPECT_EQ(Json::parse(one->body)["data"], orders[0]);
  EXPECT_NE(one->body.find("Complète 🎱"), std::string::npos);
}

}  // namespace

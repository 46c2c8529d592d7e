// Start-up: one back-end per port and per data folder; a second one stops with a clear message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "support/test_backend.hpp"

namespace fs = std::filesystem;

namespace {

std::string freshDir() {
  std::string tmpl = (fs::temp_directory_path() / "till-backend-start-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

std::string startError(const Settings& s) {
  App app(s);
  try {
    app.start();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs the program and answers its exit code and what it wrote to stderr.
std::pair<int, std::string> runProgram(const std::string& args, const std::string& dir) {
  std::string err = dir + "/stderr.txt";
  std::string cmd = std::string("timeout 10 ") + TILL_BACKEND_BIN + " " + args + " >/dev/null 2>" + err;
  int rc = std::system(cmd.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text};
}

TEST(Start, SecondInstanceOnTheSameDataFolderOrPortIsRefused) {
  TestBackend first;
  Api api(first.port());
  std::string other = freshDir();

  Settings sameFolder = first.app().settings();
  sameFolder.port = 0;
  EXPECT_NE(startError(sameFolder).find("already using the data folder"), std::string::npos);

  Settings samePort = sameFolder;
  samePort.db = other + "/backend.sqlite3";
  samePort.mediaDir = other + "/media";
  samePort.secretFile = other + "/backend.secret";
  samePort.port = first.port();
  EXPECT_NE(startError(samePort).find("the port is taken"), std::string::npos);

  // The program itself stops with exit code 1 and says why; the first back-end keeps serving.
  std::string port = std::to_string(first.port());
  auto [portRc, portErr] = runProgram("--port " + port + " --db " + other + "/backend.sqlite3 --hash-strength min", other);
  EXPECT_EQ(portRc, 1);
  EXPECT_NE(portErr.find("till-backend: cannot listen on 127.0.0.1:" + port), std::string::npos) << portErr;
  auto [dirRc, dirErr] = runProgram("--port 0 --db " + first.dir() + "/backend.sqlite3 --hash-strength min", other);
  EXPECT_EQ(dirRc, 1);
  EXPECT_NE(dirErr.find("already using the data folder " + first.dir()), std::string::npos) << dirErr;
  EXPECT_EQ(api.get("/api/health").status, 200);

  std::error_code ec;
  fs::remove_all(other, ec);
}

TEST(Start, DatabaseFileIsReadableByItsOwnerOnly) {
  TestBackend b;
  struct stat st {};
  ASSERT_EQ(::stat((b.dir() + "/backend.sqlite3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

// The program on a data folder, started on a free port; kill() ends it without a chance to clean up.
class Program {
 public:
  explicit Program(const std::string& dir) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      std::string db = dir + "/backend.sqlite3";
      ::execl(TILL_BACKEND_BIN, TILL_BACKEND_BIN, "--port", "0", "--db", db.c_str(), "--hash-strength", "min",
              "--log", "error", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    auto at = line.find("127.0.0.1:");
    if (at == std::string::npos) throw std::runtime_error("the back-end did not start: " + line);
    port_ = std::stoi(line.substr(at + 10));
  }
  ~Program() { stop(SIGTERM); }
  void stop(int sig) {
    if (pid_ > 0) {
      ::kill(pid_, sig);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST(Start, EveryAnsweredOrderSurvivesAKillExactlyOnce) {
  std::string dir = freshDir();
  std::set<std::string> answered;
  std::map<std::string, std::string> keyOf;
  std::string store;
  {
    Program p(dir);
    Api api(p.port());
    std::string admin = api.admin();
    store = Api::idByName(api.get("/api/stores", admin).json["data"], "Analakely");
    Json body = {{"type", "ON_SITE"}, {"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}, {"customerName", "Client"},
                 {"total", 5000}, {"storeId", store},
                 {"items", Json::array({{{"menuItemId", "mit_x"}, {"name", "Coca"}, {"price", 5000}, {"quantity", 1},
                                         {"subtotal", 5000}}})}};
    std::mutex mu;
    std::atomic<int> count{0};
    std::vector<std::thread> tills;
    for (int t = 0; t < 4; ++t)
      tills.emplace_back([&, t] {
        Api till(p.port());
        for (int n = 0; n < 200; ++n) {
          std::string key = "kill-" + std::to_string(t) + "-" + std::to_string(n);
          auto r = till.raw("POST", "/api/orders", body.dump(), admin, {{"Idempotency-Key", key}});
          if (r.status != 200) return;  // the back-end is gone
          std::lock_guard lk(mu);
          answered.insert(r.json["data"]["id"].get<std::string>());
          keyOf[r.json["data"]["id"].get<std::string>()] = key;
          ++count;
        }
      });
    while (count < 60) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.stop(SIGKILL);
    for (auto& t : tills) t.join();
  }
  ASSERT_GE(answered.size(), 60u);
  Program again(dir);
  Api api(again.port());
  std::string admin = api.admin();
  Json list = api.get("/api/orders?storeId=" + store, admin).json["data"];
  std::map<std::string, int> seen;
  std::set<std::string> references;
  for (const auto& o : list) {
    ++seen[o["id"].get<std::string>()];
    EXPECT_TRUE(references.insert(o["reference"].get<std::string>()).second) << o["reference"];
  }
  for (const auto& id : answered) EXPECT_EQ(seen[id], 1) << id;
  // A till that lost the answer and sends its key again gets the order it made, not a second one.
  const std::string& one = *answered.begin();
  Json body = {{"type", "ON_SITE"}, {"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}, {"customerName", "Client"},
               {"total", 5000}, {"storeId", store},
               {"items", Json::array({{{"menuItemId", "mit_x"}, {"name", "Coca"}, {"price", 5000}, {"quantity", 1},
                                       {"subtotal", 5000}}})}};
  auto replay = api.raw("POST", "/api/orders", body.dump(), admin, {{"Idempotency-Key", keyOf[one]}});
  EXPECT_EQ(replay.json["data"]["id"], one);
  again.stop(SIGTERM);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

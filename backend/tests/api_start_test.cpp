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

#include "support/program.hpp"

namespace fs = std::filesystem;

namespace {

// Builds an App from the given settings and returns the message of any exception that start()
// throws, or an empty string when start succeeds. The App is destroyed on return in both cases.
std::string startError(const Settings& s) {
  App app(s);
  try {
    app.start();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(Start, SecondInstanceOnTheSameDataFolderOrPortIsRefused) {
  TestBackend first;
  Api api(first.port());
  std::string other = freshDir();

  // Copies the running back-end's settings so the data folder is shared, while port 0 keeps the
  // port from clashing; the folder is then the only conflict.
  Settings sameFolder = first.app().settings();
  sameFolder.port = 0;
  EXPECT_NE(startError(sameFolder).find("already using the data folder"), std::string::npos);

  // Moves the database, media and secret into a fresh folder, so the reused port is the only thing
  // left that can cause the refusal.
  Settings samePort = sameFolder;
  samePort.db = other + "/backend.sqlite3";
  samePort.mediaDir = other + "/media";
  samePort.secretFile = other + "/backend.secret";
  samePort.port = first.port();
  EXPECT_NE(startError(samePort).find("the port is taken"), std::string::npos);

  // The program itself stops with exit code 1 and says why; the first back-end keeps serving.
  std::string port = std::to_string(first.port());
  // runProgram starts the real binary and returns its exit code and error output, which are
  // checked for the exact message.
  auto [portRc, portErr] = runProgram("--port " + port + " --db " + other + "/backend.sqlite3 --hash-strength min", other);
  EXPECT_EQ(portRc, 1);
  EXPECT_NE(portErr.find("till-backend: cannot listen on 127.0.0.1:" + port), std::string::npos) << portErr;
  auto [dirRc, dirErr] = runProgram("--port 0 --db " + first.dir() + "/backend.sqlite3 --hash-strength min", other);
  EXPECT_EQ(dirRc, 1);
  EXPECT_NE(dirErr.find("already using the data folder " + first.dir()), std::string::npos) << dirErr;
  // The refused attempts must leave the first back-end answering.
  EXPECT_EQ(api.get("/api/health").status, 200);

  std::error_code ec;
  fs::remove_all(other, ec);
}

TEST(Start, DatabaseFileIsReadableByItsOwnerOnly) {
  TestBackend b;
  struct stat st {};
  ASSERT_EQ(::stat((b.dir() + "/backend.sqlite3").c_str(), &st), 0);
  // Only the permission bits are compared: read and write for the owner, nothing for the group or
  // for others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST(Start, EveryAnsweredOrderSurvivesAKillExactlyOnce) {
  std::string dir = freshDir();
  // answered holds each order id the back-end confirmed, and keyOf keeps the Idempotency-Key each
  // id was made with, for the replay below.
  std::set<std::string> answered;
  std::map<std::string, std::string> keyOf;
  std::string store;
  {
    Program p(dir);
    Api api(p.port());
    std::string admin = api.admin();
    store = Api::idByName(api.get("/api/stores", admin).json["data"], "Analakely");
    Json body = cashSale(store);
    std::mutex mu;
    std::atomic<int> count{0};
    std::vector<std::thread> tills;
    for (int t = 0; t < 4; ++t)
      tills.emplace_back([&, t] {
        Api till(p.port());
        for (int n = 0; n < 200; ++n) {
          // The key is unique across tills and rounds, so each accepted post is a new order even
          // though every till sends the same body.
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
    // Kills the back-end without warning once at least 60 orders have been answered, while the
    // tills are still posting.
    p.stop(SIGKILL);
    for (auto& t : tills) t.join();
  }
  ASSERT_GE(answered.size(), 60u);
  Program again(dir);
  Api api(again.port());
  std::string admin = api.admin();
  // After the restart, each confirmed order must be in the store's list exactly once.
  expectEachOnce(api.get("/api/orders?storeId=" + store, admin).json["data"], answered);
  // A till that lost the answer and sends its key again gets the order it made, not a second one.
  const std::string& one = *answered.begin();
  Json body = cashSale(store);
  auto replay = api.raw("POST", "/api/orders", body.dump(), admin, {{"Idempotency-Key", keyOf[one]}});
  EXPECT_EQ(replay.json["data"]["id"], one);
  again.stop(SIGTERM);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

// The real program where its folder stops taking writes: a small disk filled and freed again, a data folder that
// cannot be written, and password-hashing helpers that stop answering.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "server/messages.hpp"
#include "support/program.hpp"

namespace fs = std::filesystem;

namespace {

uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

// Another program holding a read transaction open on the file: the log cannot be cut while it reads.
class HeldReader {
 public:
  explicit HeldReader(const std::string& db) {
    sqlite3_open_v2(db.c_str(), &h_, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(h_, "BEGIN; SELECT COUNT(*) FROM orders;", nullptr, nullptr, nullptr);
  }
  ~HeldReader() { release(); }
  void release() {
    if (!h_) return;
    sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h_);
    h_ = nullptr;
  }

 private:
  sqlite3* h_ = nullptr;
};

TEST(Disk, AFullDiskRecoversForGoodOnceThereIsRoomAndACleanStopLeavesNoLog) {
  SmallDisk disk("3m");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
  std::string db = disk.dir() + "/backend.sqlite3";
  std::set<std::string> answered;
  std::string store;
  size_t before = 0;
  {
    Program p(disk.dir());
    Api api(p.port());
    std::string admin = api.admin();
    store = storeOf(api, admin);
    before = allOrders(p.port(), store).size();

    ASSERT_GT(fill(disk.dir() + "/filler"), 0u);
    Reply refused = sellUntilRefused(api, store, admin, answered);
    ASSERT_EQ(refused.status, 507) << refused.body;
    EXPECT_EQ(refused.error(), msg::kDiskFullSale);
    // A sign-in writes its session: it says the disk is full, not that a sale was lost.
    auto signIn = api.post("/api/auth/login", api.loginBody("admin@creperie-du-port.test", "Admin#2026"));
    EXPECT_EQ(signIn.status, 507);
    EXPECT_EQ(signIn.error(), msg::kDiskFullSignIn);
    // Any other write says that nothing was recorded, naming no sale.
    auto category = api.post("/api/menu/categories", {{"name", "Salades"}, {"sortOrder", 60}}, admin);
    EXPECT_EQ(category.status, 507);
    EXPECT_EQ(category.error(), msg::kDiskFull);

    // Room again, but the log cannot be cut while another program reads: writes stay refused meanwhile, so they
    // cannot take the freed room back before the log gives its own.
    auto reader = std::make_unique<HeldReader>(db);
    fs::remove(disk.dir() + "/filler");
    for (int n = 0; n < 8; ++n) {
      auto r = api.post("/api/orders", cashSale(store), admin);
      EXPECT_EQ(r.status, 507) << n << " " << r.body;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GT(sizeOf(db + "-wal"), 0u);
    reader.reset();
    for (int k = 0; k < 200 && sizeOf(db + "-wal") > 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(sizeOf(db + "-wal"), 0u);

    // A rush on the small disk: every sale passes, the log being copied back often enough to stay in the room left.
    std::mutex mu;
    std::vector<Reply> failures;
    std::vector<std::thread> tills;
    for (int t = 0; t < 4; ++t)
      tills.emplace_back([&] {
        Api till(p.port());
        for (int n = 0; n < 50; ++n) {
          auto r = till.post("/api/orders", cashSale(store), admin);
          std::lock_guard lk(mu);
          if (r.status == 200) answered.insert(r.json["data"]["id"].get<std::string>());
          else failures.push_back(r);
        }
      });
    for (auto& t : tills) t.join();
    ASSERT_TRUE(failures.empty()) << failures.size() << " refused, first: " << failures.front().body;
    p.stop(SIGTERM);
  }
  EXPECT_FALSE(fs::exists(db + "-wal"));
  EXPECT_FALSE(fs::exists(db + "-shm"));
  Program restarted(disk.dir());
  Json list = allOrders(restarted.port(), store);
  expectEachOnce(list, answered);
  EXPECT_EQ(list.size(), before + answered.size());
}

// The folder given to another user, who runs the program on it, for root (who may write anywhere); the caller's own
// folder otherwise. Answers the command that runs the program as that user, or none when root has no way to.
std::optional<std::string> asOtherUser(const std::string& dir) {
  if (::geteuid() != 0) return "";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) return std::nullopt;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) (void)::chown(entry.path().c_str(), 65534, 65534);
  (void)::chown(dir.c_str(), 65534, 65534);
  return "setpriv --reuid=65534 --regid=65534 --clear-groups";
}

TEST(Disk, AFolderThatCannotBeWrittenIsNamedAsSuchWithOrWithoutALeftoverLog) {
  struct Case {
    const char* what;
    int stop;        // how the last run ended: SIGTERM leaves no log, SIGKILL leaves it
    bool readOnly;   // a read-only file system, else a folder its user may not write (mode 0555)
    const char* reason;
  };
  for (const auto& k : std::vector<Case>{{"mode 0555, after a clean stop", SIGTERM, false, "Permission denied"},
                                         {"mode 0555, with the log of a killed run", SIGKILL, false, "Permission denied"},
                                         {"read-only, after a clean stop", SIGTERM, true, "Read-only file system"},
                                         {"read-only, with the log of a killed run", SIGKILL, true, "Read-only file system"}}) {
    SCOPED_TRACE(k.what);
    std::string dir = freshDir(), db = dir + "/backend.sqlite3", scratch = freshDir();
    std::string id;
    {
      Program p(dir);
      Api api(p.port());
      std::string admin = api.admin();
      auto made = api.post("/api/orders", cashSale(storeOf(api, admin)), admin);
      ASSERT_EQ(made.status, 200);
      id = made.json["data"]["id"];
      p.stop(k.stop);
    }
    ASSERT_EQ(fs::exists(db + "-wal"), k.stop == SIGKILL);
    std::string bytes = readFile(db), log = readFile(db + "-wal");
    std::pair<int, std::string> run;
    std::string args = "--port 0 --db " + db + " --hash-strength min";
    if (k.readOnly) {
      ReadOnlyFolder folder(dir);
      if (!folder.mounted()) GTEST_SKIP() << "no bind mount here (not root)";
      run = runProgram(args, scratch);
    } else {
      auto wrapper = asOtherUser(dir);
      if (!wrapper) {
        std::cerr << "skipped (" << k.what << "): root has no setpriv to run the program as another user\n";
        continue;
      }
      ::chmod(scratch.c_str(), 0777);
      ::chmod(dir.c_str(), 0555);
      run = runProgram(args, scratch, *wrapper);
      ::chmod(dir.c_str(), 0700);
    }
    EXPECT_EQ(run.first, 1);
    EXPECT_EQ(run.second, "till-backend: the data folder " + dir + " cannot be written (" + k.reason +
                              "); it was left as it was\n");
    EXPECT_TRUE(readFile(db) == bytes) << "the database file was changed";
    EXPECT_TRUE(readFile(db + "-wal") == log) << "the log was changed";
    // Writable again, it starts on what it had.
    Program again(dir);
    Api api(again.port());
    EXPECT_EQ(api.get("/api/orders/" + id, api.admin()).status, 200);
    again.stop(SIGTERM);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(scratch, ec);
  }
}

bool stopped(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  auto close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'T';
}

TEST(Disk, StoppedHashingHelpersAreReplacedAndSignInAnswers) {
  std::string dir = freshDir();
  Program p(dir);
  Api api(p.port());
  auto helpers = p.children();
  std::sort(helpers.begin(), helpers.end());
  ASSERT_FALSE(helpers.empty());
  for (pid_t h : helpers) ASSERT_EQ(::kill(h, SIGSTOP), 0);
  for (pid_t h : helpers)
    for (int k = 0; k < 100 && !stopped(h); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // As many sign-ins at once as there are helpers, so each stopped one is handed a hash.
  std::atomic<int> signedIn{0};
  std::vector<std::thread> tills;
  for (size_t t = 0; t < helpers.size(); ++t)
    tills.emplace_back([&] {
      if (api.post("/api/auth/login", api.loginBody("admin@creperie-du-port.test", "Admin#2026")).status == 200)
        ++signedIn;
    });
  for (auto& t : tills) t.join();
  EXPECT_EQ(signedIn, static_cast<int>(helpers.size()));
  // The stopped ones are gone, as many new ones serve in their place, and the next sign-in needs no replacement.
  auto now = p.children();
  std::sort(now.begin(), now.end());
  for (pid_t h : helpers) EXPECT_EQ(std::count(now.begin(), now.end(), h), 0) << h;
  EXPECT_EQ(now.size(), helpers.size());
  EXPECT_EQ(api.post("/api/auth/login", api.loginBody("caisse@creperie-du-port.test", "Caisse#2026")).status, 200);
  auto after = p.children();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, now);
  p.stop(SIGTERM);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

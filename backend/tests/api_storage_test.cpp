// The real program and its database file under what the machine and other programs do to them: another program
// reading the file, a damaged file, a read-only file, a full disk, a compressed body and long lists.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server/messages.hpp"
#include "support/program.hpp"

namespace fs = std::filesystem;

namespace {

// Another program (a report script, the sqlite3 shell, a backup) opens the file, reads and closes it.
int readElsewhere(const std::string& db) {
  pid_t pid = ::fork();
  if (pid == 0) {
    sqlite3* h = nullptr;
    int n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(h, 5000);
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM orders", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(h);
    ::_exit(n > 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Storage, AnotherProgramReadingTheFileLosesNoAnsweredOrder) {
  std::string dir = freshDir(), db = dir + "/backend.sqlite3";
  std::set<std::string> answered;
  std::string store;
  {
    Program p(dir);
    Api api(p.port());
    std::string admin = api.admin();
    store = storeOf(api, admin);
    // Sales side by side, so the server opens several connections, and time for the one that copies its log back.
    std::mutex mu;
    std::vector<std::thread> tills;
    for (int t = 0; t < 8; ++t)
      tills.emplace_back([&] {
        Api till(p.port());
        for (int n = 0; n < 5; ++n) {
          auto r = till.post("/api/orders", cashSale(store), admin);
          std::lock_guard lk(mu);
          if (r.status == 200) answered.insert(r.json["data"]["id"].get<std::string>());
        }
      });
    for (auto& t : tills) t.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(readElsewhere(db), 0);
    for (int n = 0; n < 5; ++n) {
      auto r = api.post("/api/orders", cashSale(store), admin);
      ASSERT_EQ(r.status, 200) << r.body;
      answered.insert(r.json["data"]["id"].get<std::string>());
    }
    // The server's log is still there: the other program found the file in use.
    EXPECT_TRUE(fs::exists(db + "-wal"));
    p.stop(SIGKILL);
  }
  ASSERT_EQ(answered.size(), 45u);
  Program again(dir);
  expectEachOnce(allOrders(again.port(), store), answered);
  again.stop(SIGTERM);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(Storage, ADamagedFileIsRefusedAtStartAndLeftAsItWas) {
  struct Case {
    const char* what;
    size_t fromPage;  // the pages overwritten, from this one (0: the header's) to the end
  };
  for (const auto& k : std::vector<Case>{{"pages overwritten inside", 1}, {"the header overwritten", 0}}) {
    SCOPED_TRACE(k.what);
    std::string dir = freshDir(), db = dir + "/backend.sqlite3";
    {
      Program p(dir);
      Api api(p.port());
      std::string admin = api.admin();
      std::string store = storeOf(api, admin);
      for (int n = 0; n < 20; ++n) ASSERT_EQ(api.post("/api/orders", cashSale(store), admin).status, 200);
      p.stop(SIGTERM);  // a clean stop: everything is in the file itself
    }
    std::string bytes = readFile(db);
    ASSERT_GT(bytes.size(), 8 * 4096u);
    for (size_t at = k.fromPage * 4096; at < bytes.size(); ++at) bytes[at] = static_cast<char>(0xA5 ^ (at * 31));
    {
      std::ofstream out(db, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto [rc, err] = runProgram("--port 0 --db " + db + " --hash-strength min", dir);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("till-backend: the database file " + db + " is damaged", 0), 0u) << err;
    EXPECT_NE(err.find("README"), std::string::npos) << err;
    EXPECT_EQ(readFile(db), bytes);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
}

TEST(Storage, AFullDiskAnswers507AndTheLogIsEmptiedOnceThereIsRoom) {
  SmallDisk disk("24m");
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
    auto first = api.post("/api/orders", cashSale(store), admin);
    ASSERT_EQ(first.status, 200);
    answered.insert(first.json["data"]["id"].get<std::string>());

    ASSERT_GT(fill(disk.dir() + "/filler"), 0u);
    Reply refused = sellUntilRefused(api, store, admin, answered);
    EXPECT_EQ(refused.status, 507);
    EXPECT_EQ(refused.error(), msg::kDiskFullSale);
    // Reading goes on, and what was answered is there.
    auto list = api.get("/api/orders?storeId=" + store, admin);
    ASSERT_EQ(list.status, 200);
    expectEachOnce(list.json["data"], answered);

    // Room again: the log is copied back and cut to nothing, and sales go through.
    fs::remove(disk.dir() + "/filler");
    for (int k = 0; k < 200 && fs::file_size(db + "-wal") > 0; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fs::file_size(db + "-wal"), 0u);
    auto again = api.post("/api/orders", cashSale(store), admin);
    ASSERT_EQ(again.status, 200) << again.body;
    answered.insert(again.json["data"]["id"].get<std::string>());
    p.stop(SIGKILL);
  }
  Program restarted(disk.dir());
  Json list = allOrders(restarted.port(), store);
  expectEachOnce(list, answered);
  // Nothing refused was recorded.
  EXPECT_EQ(list.size(), before + answered.size());
}

TEST(Storage, AFileThatCannotBeWrittenIsRefusedAtStart) {
  std::string dir = freshDir(), db = dir + "/backend.sqlite3";
  {
    Program p(dir);
    p.stop(SIGTERM);
  }
  // The file alone made read-only, its folder still writable.
  if (::mount(db.c_str(), db.c_str(), nullptr, MS_BIND, nullptr) != 0) GTEST_SKIP() << "no bind mount here (not root)";
  ASSERT_EQ(::mount(nullptr, db.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  std::string bytes = readFile(db);
  auto [rc, err] = runProgram("--port 0 --db " + db + " --hash-strength min", dir);
  ::umount2(db.c_str(), MNT_DETACH);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err, "till-backend: the database file " + db + " cannot be written (read-only file or file system)\n");
  EXPECT_EQ(readFile(db), bytes);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// `size` zero bytes compressed in that format.
std::string deflated(size_t size, bool gzip) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY);
  std::string zeros(1 << 20, '\0'), out;
  char buf[1 << 16];
  for (size_t done = 0; done < size; done += zeros.size()) {
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    bool last = done + zeros.size() >= size;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

TEST(Storage, ACompressedBodyIsRefusedNotInflated) {
  std::string dir = freshDir();
  Program p(dir);
  Api api(p.port());
  std::string admin = api.admin();
  std::string gzip = deflated(size_t{256} << 20, true), deflate = deflated(size_t{1} << 20, false);
  ASSERT_LT(gzip.size(), 512u * 1024);  // a quarter of a gigabyte once inflated, under the body limit as it is sent
  long peak = p.peakKib();
  struct Case {
    std::string encoding, body, token;
  };
  for (const auto& k : std::vector<Case>{{"gzip", gzip, ""}, {"gzip", gzip, admin}, {"deflate", deflate, admin},
                                         {"br", "\x0b\x00\x80", admin}, {"GZIP, identity", gzip, admin}}) {
    SCOPED_TRACE(k.encoding);
    auto r = api.raw("POST", "/api/loyalty/cards", k.body, k.token, {{"Content-Encoding", k.encoding}});
    EXPECT_EQ(r.status, 415);
    EXPECT_EQ(r.error(), msg::kCompressedBody);
  }
  EXPECT_LT(p.peakKib() - peak, 32 * 1024) << "the server's memory grew";
  // On one kept connection, the request after a refused body is read where it starts.
  httplib::Client kept("127.0.0.1", p.port());
  kept.set_keep_alive(true);
  auto refused = kept.Post("/api/loyalty/cards", {{"Content-Encoding", "gzip"}, {"Authorization", "Bearer " + admin}},
                           deflate, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 415);
  auto next = kept.Get("/api/health");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  // Nothing was made, and a plain body (or one that says it is plain) is read as before.
  auto plain = api.raw("POST", "/api/menu/categories", R"({"name":"Desserts","sortOrder":9})", admin,
                       {{"Content-Encoding", "identity"}});
  EXPECT_EQ(plain.status, 200) << plain.body;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// `count` copies of one order the program made, written in the file while the program is stopped.
void copyOrder(const std::string& path, const std::string& orderId, int count) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string copies = "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " +
                       std::to_string(count) + ") SELECT t.*, k.n AS copy FROM ";
  std::string script =
      "BEGIN;"
      "CREATE TEMP TABLE o AS " + copies + "orders t, k WHERE t.id = '" + orderId + "';"
      "UPDATE o SET id = 'ord_copy_' || copy, seq = seq + 100000 + copy, reference = printf('CMD-%06d', seq + 100000 + copy), "
      "created_at = created_at - copy * 60000;"
      "CREATE TEMP TABLE i AS " + copies + "order_items t, k WHERE t.order_id = '" + orderId + "';"
      "UPDATE i SET id = 'itm_copy_' || copy || '_' || position, order_id = 'ord_copy_' || copy;"
      "ALTER TABLE o DROP COLUMN copy; ALTER TABLE i DROP COLUMN copy;"
      "INSERT INTO orders SELECT * FROM o; INSERT INTO order_items SELECT * FROM i;"
      "UPDATE organizations SET order_seq = order_seq + 100000 + " + std::to_string(count) +
      " WHERE id = (SELECT org_id FROM orders WHERE id = '" + orderId + "'); COMMIT;";
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

TEST(Storage, AnUnboundedOrderListLeavesAsItIsReadNotBuiltWhole) {
  const int copies = 20000;
  std::string dir = freshDir();
  std::string store, admin;
  {
    Program p(dir);
    Api api(p.port());
    admin = api.admin();
    store = storeOf(api, admin);
    auto made = api.post("/api/orders", cashSale(store), admin);
    ASSERT_EQ(made.status, 200);
    p.stop(SIGTERM);
    copyOrder(dir + "/backend.sqlite3", made.json["data"]["id"], copies);
  }
  Program p(dir);
  Api api(p.port());
  admin = api.admin();
  // The pieces join into the same list as the pages the till asks for.
  Json whole = api.get("/api/orders?storeId=" + store, admin).json["data"];
  ASSERT_GT(whole.size(), static_cast<size_t>(copies));
  for (int page = 0; page < 3; ++page) {
    Json part = api.get("/api/orders?storeId=" + store + "&limit=500&skip=" + std::to_string(page * 500), admin).json["data"];
    ASSERT_EQ(part.size(), 500u);
    for (size_t k = 0; k < part.size(); ++k) ASSERT_EQ(part[k], whole[page * 500 + k]) << page * 500 + k;
  }
  long peak = p.peakKib();
  std::atomic<int> complete{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 8; ++r)
    readers.emplace_back([&] {
      httplib::Client cli("127.0.0.1", p.port());
      cli.set_read_timeout(60, 0);
      auto res = cli.Get("/api/orders?storeId=" + store, {{"Authorization", "Bearer " + admin}});
      if (res && res->status == 200 && Json::parse(res->body)["data"].size() == whole.size()) ++complete;
    });
  for (auto& t : readers) t.join();
  EXPECT_EQ(complete, 8);
  // Built whole, each answer held its list several times over: some 35 MiB each here.
  EXPECT_LT(p.peakKib() - peak, 100 * 1024) << "the server's memory grew";
  p.stop(SIGTERM);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

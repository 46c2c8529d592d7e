// Load benchmark of the local back-end, on loopback and bounded in count and time (figures, not pass/fail):
//  1. tills on keep-alive connections, each polling the order list and the open orders every 3 s and
//     creating an order every 5 s, over a database of many orders;
//  2. the same mix with no pause, at the server's limit, on keep-alive connections and then with a new connection per
//     request (`Connection: close`), and orders alone with `Connection: close`;
//  3. /health from a new caller while slow clients hold idle or half-sent connections and tills sign in at once;
//  4. the tills' mix beside more connections than the server has workers, each sending a head a byte at a time, and a
//     reader of a 12 MiB video that reads 4 KiB every 100 ms.
// It starts its own till-backend on a free port with a database in a temporary folder.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "backend_load.hpp"

namespace loadbench {

// Elapsed time in milliseconds as a double, so sub-millisecond latencies keep their fraction.
double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One value bounds connecting, reading and writing alike. With keepAlive false, every request
// opens a new connection.
std::unique_ptr<httplib::Client> client(int port, bool keepAlive, int timeoutSeconds) {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
  c->set_keep_alive(keepAlive);
  // As a browser or web view does: a request's headers and body leave at once, not a delayed acknowledgement later.
  c->set_tcp_nodelay(true);
  c->set_connection_timeout(timeoutSeconds, 0);
  c->set_read_timeout(timeoutSeconds, 0);
  c->set_write_timeout(timeoutSeconds, 0);
  return c;
}

// The timer covers the whole request, connection set-up included when none is kept. Any method but
// GET is sent as POST, and a null body posts "{}". A request with no answer keeps the default
// status in Call but still records its time; a body that is not JSON leaves json default.
Call call(httplib::Client& c, const std::string& method, const std::string& path, const std::string& token,
          const Json* body, const std::string& idemKey) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  if (!idemKey.empty()) h.emplace("Idempotency-Key", idemKey);
  auto t0 = Clock::now();
  auto r = method == "GET" ? c.Get(path.c_str(), h) : c.Post(path.c_str(), h, body ? body->dump() : "{}", "application/json");
  Call out;
  out.ms = msSince(t0);
  if (!r) return out;
  out.status = r->status;
  try {
    out.json = Json::parse(r->body);
  } catch (...) {
  }
  return out;
}

// Two lines: 2 × 12000 + 5000 = 29000, the total that sale() sends.
Json lines() {
  return Json::array({{{"menuItemId", "mit_bench"}, {"name", "Crêpe complète"}, {"price", 12000}, {"quantity", 2},
                       {"options", Json::array()}, {"subtotal", 24000}},
                      {{"menuItemId", "mit_bench2"}, {"name", "Coca 33 cl"}, {"price", 5000}, {"quantity", 1},
                       {"options", Json::array()}, {"subtotal", 5000}}});
}

// Shared by every till thread; the atomic increment gives each order a distinct "bench-N"
// Idempotency-Key across all phases of one run.
std::atomic<int> gKey{0};

Json sale(const Fixture& f, const Till& t, bool paid) {
  Json body = {{"type", "ON_SITE"},     {"paymentStatus", paid ? "PAID" : "UNPAID"}, {"customerName", "Client"},
               {"customerPhone", "-"}, {"total", 29000},                          {"storeId", f.store},
               {"shiftId", t.shift},   {"deviceId", t.device},                    {"items", lines()}};
  // Only a paid sale names a payment method; an unpaid one leaves it out.
  if (paid) body["paymentMethod"] = "CASH";
  return body;
}

void doList(httplib::Client& c, const Fixture& f, const Till& t, Mix& m) {
  auto r = call(c, "GET", "/api/orders?storeId=" + f.store + "&limit=50", t.token);
  m.list.add(r.ms, r.status == 200);
}
void doOpen(httplib::Client& c, const Fixture& f, const Till& t, Mix& m) {
  auto r = call(c, "GET", "/api/tables/open-orders?storeId=" + f.store, t.token);
  m.open.add(r.ms, r.status == 200);
}
void doOrder(httplib::Client& c, const Fixture& f, const Till& t, Mix& m, int n) {
  // n % 5 == 0 makes orders 0, 5, 10… of each till unpaid and the rest paid in cash, so every
  // till's first order is unpaid.
  Json body = sale(f, t, n % 5 != 0);
  auto r = call(c, "POST", "/api/orders", t.token, &body, "bench-" + std::to_string(gKey++));
  m.order.add(r.ms, r.status == 200);
}

// The three kinds are merged into the caller's `all` before printing, so `all` carries the totals
// afterwards.
void report(Mix& m, Samples& all) {
  all.merge(m.list);
  all.merge(m.open);
  all.merge(m.order);
  std::cout << "   " << m.list.line("order list") << "\n   " << m.open.line("open orders") << "\n   "
            << m.order.line("order creation") << "\n   " << all.line("all") << "\n";
}

}  // namespace loadbench

namespace {

using namespace loadbench;
namespace fs = std::filesystem;

// The largest size the database's write-ahead log reaches while this lives, sampled every 5 ms.
class LogPeak {
 public:
  // Members start in declaration order and thread_ is declared last, so wal_, done_ and peak_ are
  // ready before the sampling thread runs.
  explicit LogPeak(const std::string& db) : wal_(db + "-wal"), thread_([this] { sample(); }) {}
  ~LogPeak() { stop(); }
  double stopMiB() {
    // The thread is joined before peak_ is read; peak_ is written only by that thread.
    stop();
    return static_cast<double>(peak_) / (1 << 20);
  }

 private:
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void sample() {
    while (!done_) {
      std::error_code ec;
      // A log file that is not there (not yet created, or removed) sets ec and that sample is
      // skipped.
      auto size = fs::file_size(wal_, ec);
      if (!ec) peak_ = std::max<uintmax_t>(peak_, size);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string wal_;
  std::atomic<bool> done_{false};
  uintmax_t peak_ = 0;
  std::thread thread_;
};

void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  // SQLite's own message goes into the exception; "?" stands in when it gave none.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error("seeding failed: " + e);
  }
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  sqlite3_finalize(st);
  return out;
}

// INSERT … SELECT copying every column of `table` from the template rows, with some columns replaced.
std::string cloneSql(sqlite3* db, const std::string& table, const std::vector<std::pair<std::string, std::string>>& repl,
                     const std::string& from) {
  // Every column defaults to the template's own value (t.<column>); a replacement expression takes
  // its place. For orders, id becomes 'ord_bench_' || s.value. Because the columns are read from
  // the file, a column added later is copied too.
  std::string cols, exprs;
  for (const auto& c : columnsOf(db, table)) {
    std::string e = "t." + c;
    for (const auto& [name, expr] : repl)
      if (name == c) e = expr;
    cols += (cols.empty() ? "" : ", ") + c;
    exprs += (exprs.empty() ? "" : ", ") + e;
  }
  return "INSERT INTO " + table + " (" + cols + ") SELECT " + exprs + " " + from;
}

// Past orders: two made by the back-end itself through the test-control hook (one paid, one unpaid),
// then copied in the database file while the back-end is stopped, spread over 90 days, one in a hundred
// still unpaid. Every column is copied as the back-end wrote it.
void seedOrders(const std::string& dbPath, const std::string& paidId, const std::string& unpaidId, int count) {
  sqlite3* db = nullptr;
  if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + dbPath);
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Spreads the copies evenly over the last 90 days: with 90000 orders, step is 86400 ms, and copy
  // k gets created_at start + k × step, the last one about now. intArg keeps count at least 1.
  int64_t step = 90LL * 86400000 / count, start = now - 90LL * 86400000;
  std::string n = "CAST(s.value AS INTEGER)";
  // Sequence numbers continue from the organisation's current order_seq, so copy k gets the next k
  // numbers after the existing orders.
  std::string seq = "(SELECT order_seq FROM organizations WHERE id = t.org_id) + " + n;
  std::string at = std::to_string(start) + " + " + n + " * " + std::to_string(step);
  try {
    exec(db, "BEGIN");
    exec(db, "CREATE TEMP TABLE s (value INTEGER)");
    // A recursive query fills s with 1…count; joining on it yields one row per value.
    exec(db, "WITH RECURSIVE k(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM k WHERE v < " + std::to_string(count) +
                 ") INSERT INTO s SELECT v FROM k");
    // A value that is a multiple of 100 takes the unpaid template, so one copy in a hundred is
    // unpaid.
    std::string pick = "FROM orders t JOIN s ON t.id = CASE WHEN s.value % 100 = 0 THEN '" + unpaidId + "' ELSE '" + paidId + "' END";
    exec(db, cloneSql(db, "orders",
                      {{"id", "'ord_bench_' || s.value"},
                       {"seq", seq},
                       {"reference", "printf('CMD-%04d', " + seq + ")"},
                       {"created_at", at},
                       {"paid_at", "CASE WHEN t.paid_at IS NULL THEN NULL ELSE " + at + " END"}},
                      pick));
    // Each template line is copied once per order; its position keeps the item ids distinct within
    // one order.
    exec(db, cloneSql(db, "order_items",
                      {{"id", "'itm_bench_' || s.value || '_' || t.position"}, {"order_id", "'ord_bench_' || s.value"}},
                      "FROM order_items t JOIN s ON t.order_id = CASE WHEN s.value % 100 = 0 THEN '" + unpaidId +
                          "' ELSE '" + paidId + "' END"));
    // order_seq moves past every copied number, so the restarted back-end does not hand out a
    // sequence a copy already holds.
    exec(db, "UPDATE organizations SET order_seq = order_seq + " + std::to_string(count) +
                 " WHERE id = (SELECT org_id FROM orders WHERE id = '" + paidId + "')");
    exec(db, "COMMIT");
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
}

// Goes through the test-control hook with no token; the lines here carry no options or subtotal.
// Throws when no order id comes back.
std::string templateOrder(int port, const std::string& store, bool paid) {
  auto c = client(port, false);
  Json items = Json::array({{{"menuItemId", "mit_bench"}, {"name", "Crêpe complète"}, {"price", 12000}, {"quantity", 2}},
                            {{"name", "Coca 33 cl"}, {"price", 5000}, {"quantity", 1}}});
  Json body = {{"organization", "creperie-du-port"}, {"type", "ON_SITE"}, {"paymentStatus", paid ? "PAID" : "UNPAID"},
               {"storeId", store}, {"items", items}};
  if (paid) body["paymentMethod"] = "CASH";
  auto r = call(*c, "POST", "/__test/orders", "", &body);
  std::string id = r.json.is_object() && r.json.contains("order") ? r.json["order"].value("id", "") : "";
  if (id.empty()) throw std::runtime_error("the test-control order hook refused the template order");
  return id;
}

// A PIN sign-in; an empty string when no token is answered.
std::string adminToken(httplib::Client& c) {
  Json body = {{"pinCode", "4321"}, {"organization", "creperie-du-port"}};
  return call(c, "POST", "/api/auth/pin-login", "", &body).json.value("accessToken", "");
}

// Throws, with the list's status, when the seed has no store of that name.
std::string storeOf(int port) {
  auto c = client(port, false);
  auto stores = call(*c, "GET", "/api/stores", adminToken(*c));
  for (auto& s : stores.json["data"])
    if (s.value("name", "") == "Analakely") return s["id"];
  throw std::runtime_error("no Analakely store in the demo seed (" + std::to_string(stores.status) + ")");
}

// Uploads a 12 MiB video as the admin would; answers its path under /media.
std::string uploadVideo(const Fixture& f) {
  auto c = client(f.port, true, 30);
  Json type = {{"contentType", "video/mp4"}};
  Json p = call(*c, "POST", "/api/config/uploads/hero-video/presign", adminToken(*c), &type).json["result"];
  // The explicit length 12 keeps the leading zero bytes, which a plain C string would end at; the
  // filler brings the whole to exactly 12 MiB.
  std::string video = std::string("\0\0\0\x18" "ftypisom", 12) + std::string((size_t{12} << 20) - 12, 'v');
  // The upload form carries the signed fields exactly as the presign answer gave them.
  httplib::MultipartFormDataItems form = {{"file", video, "v.mp4", "video/mp4"},
                                          {"api_key", p.value("apiKey", ""), "", ""},
                                          {"timestamp", std::to_string(p.value("timestamp", int64_t{0})), "", ""},
                                          {"signature", p.value("signature", ""), "", ""},
                                          {"folder", p.value("folder", ""), "", ""},
                                          {"public_id", p.value("publicId", ""), "", ""}};
  auto r = c->Post("/media/upload", form);
  if (!r || r->status != 200) throw std::runtime_error("video upload failed");
  std::string url = p.value("publicUrl", "");
  // Keeps the path from "/media/" onward.
  return url.substr(url.find("/media/"));
}

// One keep-alive client does all the set-up. Each till gets its own PIN sign-in, a device with a
// distinct key and a shift opened with no float; any empty id throws. f.db and f.video are left
// for main to fill.
Fixture prepare(int port, const std::string& store, const Options& o) {
  Fixture f{port, store, {}};
  auto c = client(port, true);
  Json pin = {{"pinCode", "1234"}, {"organization", "creperie-du-port"}};
  for (int i = 0; i < o.tills; ++i) {
    Till t;
    t.token = call(*c, "POST", "/api/auth/pin-login", "", &pin).json.value("accessToken", "");
    Json dev = {{"deviceKey", "bench-till-" + std::to_string(i)}, {"storeId", f.store}, {"name", "Caisse " + std::to_string(i)}};
    t.device = call(*c, "POST", "/api/devices/register", t.token, &dev).json["data"].value("id", "");
    Json shift = {{"deviceId", t.device}, {"storeId", f.store}, {"openingCash", 0}};
    t.shift = call(*c, "POST", "/api/shifts", t.token, &shift).json["data"].value("id", "");
    if (t.token.empty() || t.device.empty() || t.shift.empty()) throw std::runtime_error("till set-up failed");
    f.tills.push_back(t);
  }
  return f;
}

void paced(const Fixture& f, int seconds) {
  Mix m;
  auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> ts;
  for (size_t i = 0; i < f.tills.size(); ++i)
    ts.emplace_back([&, i] {
      auto c = client(f.port, true);
      // Seeding with the till's index gives the same stagger on every run: first polls spread over
      // 3 s and first orders over 5 s, so the tills do not fire together.
      std::mt19937 rng(static_cast<unsigned>(i));
      auto nextPoll = start + std::chrono::milliseconds(rng() % 3000);
      auto nextOrder = start + std::chrono::milliseconds(rng() % 5000);
      int n = 0;
      while (true) {
        // Sleeps until the nearer deadline; the till stops once that next deadline would fall at
        // or past the end.
        auto due = std::min(nextPoll, nextOrder);
        if (due >= end) break;
        std::this_thread::sleep_until(due);
        if (Clock::now() >= nextPoll) {
          doList(*c, f, f.tills[i], m);
          doOpen(*c, f, f.tills[i], m);
          // Deadlines advance from the schedule, not from now, so a slow request does not push
          // later ones back; a till that falls behind fires at once.
          nextPoll += std::chrono::seconds(3);
        }
        if (Clock::now() >= nextOrder) {
          doOrder(*c, f, f.tills[i], m, n++);
          nextOrder += std::chrono::seconds(5);
        }
      }
    });
  for (auto& t : ts) t.join();
  std::cout << "   " << m.list.line("order list") << "\n   " << m.open.line("open orders") << "\n   "
            << m.order.line("order creation") << "\n";
  Samples polls;
  polls.merge(m.list);
  polls.merge(m.open);
  // The poll figure merges the order list and the open orders into one p99.
  std::printf("   => order p99 %.1f ms, poll p99 %.1f ms (target: both under 20 ms)\n", m.order.p99(), polls.p99());
}

// `pattern`: what each till sends in turn (L: order list, O: open orders, C: a new order).
void limit(const Fixture& f, int seconds, bool keepAlive, const char* pattern) {
  Mix m;
  // Samples the database's write-ahead log for the whole run; stopMiB at the end reads its peak.
  LogPeak log(f.db);
  auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
  std::vector<std::thread> ts;
  for (size_t i = 0; i < f.tills.size(); ++i)
    ts.emplace_back([&, i] {
      auto c = client(f.port, keepAlive);
      int n = 0;
      // Starting k at the till's index makes the tills begin at different points of the pattern.
      // Time is checked only between requests, so a run can overrun its end by one request per
      // till.
      for (size_t k = i; Clock::now() < end; ++k) {
        // "LOLOCLOLOCLOC" is 13 requests: five L, five O and three C, the paced mix's share over
        // 15 s.
        char what = pattern[k % std::strlen(pattern)];
        if (what == 'L') doList(*c, f, f.tills[i], m);
        else if (what == 'O') doOpen(*c, f, f.tills[i], m);
        else doOrder(*c, f, f.tills[i], m, n++);
      }
    });
  for (auto& t : ts) t.join();
  // Seconds are measured after every thread joined, overrun included, and divide the total request
  // count.
  double secs = msSince(start) / 1000;
  Samples all;
  report(m, all);
  std::printf("   => %.0f requests/s with %zu clients%s, p99 %.1f ms (target: at least 1000 req/s, p99 under 50 ms)\n",
              static_cast<double>(all.count()) / secs, f.tills.size(), keepAlive ? "" : " (Connection: close)", all.p99());
  std::printf("   => write-ahead log at most %.1f MiB (bound in the back-end's README: 80 MiB)\n", log.stopMiB());
}

// Values below 1 become 1; a non-numeric value makes stoi throw.
int intArg(const std::string& v) { return std::max(1, std::stoi(v)); }

// The held connections are file descriptors in this process and in the back-end (which inherits the limit).
void raiseFileLimit() {
  // Lifts the soft limit to the hard one; a refusal is ignored and the run goes on.
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  raiseFileLimit();
  Options o;
  // Options come as key-value pairs; a last key with no value after it is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--backend") o.backend = v;
    else if (k == "--orders") o.orders = intArg(v);
    else if (k == "--tills") o.tills = intArg(v);
    else if (k == "--paced-seconds") o.pacedSeconds = intArg(v);
    else if (k == "--limit-seconds") o.limitSeconds = intArg(v);
    else if (k == "--slow-seconds") o.slowSeconds = intArg(v);
    else if (k == "--slow-clients") o.slowClients = intArg(v);
    else if (k == "--sign-ins") o.signIns = intArg(v);
    else if (k == "--held-seconds") o.heldSeconds = intArg(v);
    else if (k == "--held-connections") o.heldConnections = intArg(v);
    else {
      std::cerr << "unknown option " << k << "\n";
      return 2;
    }
  }
  std::string tmpl = (fs::temp_directory_path() / "till-load-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  int rc = 0;
  try {
    std::string dbPath = tmpl + "/bench.sqlite3", store;
    {
      // The first back-end lives only in this block: it gives the store and the two template
      // orders, then stops so the file can be seeded, and is gone before the second one opens the
      // same file.
      Backend first(o.backend, dbPath);
      store = storeOf(first.port());
      std::string paid = templateOrder(first.port(), store, true), unpaid = templateOrder(first.port(), store, false);
      auto t0 = Clock::now();
      // The copies go in while the back-end is stopped.
      first.stop();
      seedOrders(dbPath, paid, unpaid, o.orders);
      std::printf("   seeded %d orders in %.1f s\n", o.orders, msSince(t0) / 1000);
    }
    // All the figures below are measured on this back-end, over the seeded database.
    Backend backend(o.backend, dbPath);
    std::printf("== back-end under load: %d tills over %d orders (till-backend on port %d, %u cores)\n", o.tills,
                o.orders, backend.port(), std::thread::hardware_concurrency());
    // The tills are set up first; the video upload then uses f.port from the fixture.
    Fixture f = prepare(backend.port(), store, o);
    f.db = dbPath;
    f.video = uploadVideo(f);
    std::printf("== %d tills polling every 3 s and selling every 5 s, for %d s\n", o.tills, o.pacedSeconds);
    paced(f, o.pacedSeconds);
    std::printf("== the same mix with no pause, for %d s\n", o.limitSeconds);
    // Per till and 15 s: five polls of two requests and three orders.
    limit(f, o.limitSeconds, true, "LOLOCLOLOCLOC");
    std::printf("== the same mix, a new connection per request (Connection: close), for %d s\n", o.limitSeconds);
    limit(f, o.limitSeconds, false, "LOLOCLOLOCLOC");
    std::printf("== orders alone, a new connection per request (Connection: close), for %d s\n", o.limitSeconds);
    limit(f, o.limitSeconds, false, "C");
    std::printf("== /health while %d slow clients hold connections and %d tills sign in at once\n", o.slowClients, o.signIns);
    slow(f, o);
    std::printf("== %d tills polling and selling every 100 ms while %d connections each send a head a byte every 3 s, "
                "for %d s\n", o.tills, o.heldConnections, o.heldSeconds);
    held(f, o);
  } catch (const std::exception& e) {
    std::cerr << "backend load benchmark: " << e.what() << "\n";
    rc = 1;
  }
  // The temporary folder is removed whether the run succeeded or threw; a failed removal is
  // ignored.
  std::error_code ec;
  fs::remove_all(tmpl, ec);
  return rc;
}

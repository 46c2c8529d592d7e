#include "store/db.hpp"

#include <sqlite3.h>
#include <sodium.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <sstream>

// What the log file is cut back to after a rush (about the size at which a checkpoint is called for).
static constexpr int64_t kLogKeptBytes = 4 << 20;

static std::runtime_error dbError(sqlite3* h, const std::string& what) {
  return std::runtime_error(what + ": " + sqlite3_errmsg(h));
}

const Val& Row::at(const std::string& name) const {
  for (size_t k = 0; k < cols_->size(); ++k)
    if ((*cols_)[k] == name) return vals_[k];
  throw std::runtime_error("no column " + name);
}

std::string Row::s(const std::string& name) const {
  const Val& v = at(name);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
  return {};
}

std::optional<std::string> Row::os(const std::string& name) const {
  if (null(name)) return std::nullopt;
  return s(name);
}

int64_t Row::i(const std::string& name) const {
  const Val& v = at(name);
  if (auto p = std::get_if<int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return static_cast<int64_t>(*p);
  if (auto p = std::get_if<std::string>(&v)) return std::stoll(*p);
  return 0;
}

std::optional<int64_t> Row::oi(const std::string& name) const {
  if (null(name)) return std::nullopt;
  return i(name);
}

double Row::d(const std::string& name) const {
  const Val& v = at(name);
  if (auto p = std::get_if<double>(&v)) return *p;
  if (auto p = std::get_if<int64_t>(&v)) return static_cast<double>(*p);
  if (auto p = std::get_if<std::string>(&v)) return std::stod(*p);
  return 0;
}

std::optional<double> Row::od(const std::string& name) const {
  if (null(name)) return std::nullopt;
  return d(name);
}

int64_t Row::firstInt() const {
  if (vals_.empty()) return 0;
  const Val& v = vals_[0];
  if (auto p = std::get_if<int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return static_cast<int64_t>(*p);
  return 0;
}

std::optional<bool> Row::ob(const std::string& name) const {
  if (null(name)) return std::nullopt;
  return b(name);
}

// Before the first connection: SQLite keeps no allocation statistics, which it would count under one mutex shared by
// every connection (each page read after another connection's write allocates).
void configureSqlite() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

Db::Db(const std::string& path, bool logSql) : logSql_(logSql) {
  configureSqlite();
  memory_ = path == ":memory:";
  // A file connection is used by one lease, so by one thread, at a time: it needs no mutex of its own. The one
  // in-memory connection is shared by every lease and keeps SQLite's.
  int mode = memory_ ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | mode, nullptr) != SQLITE_OK) {
    std::string m = h_ ? sqlite3_errmsg(h_) : "open failed";
    sqlite3_close(h_);
    throw std::runtime_error("cannot open database " + path + ": " + m);
  }
  // SQLite opens a file it may not write for reading only, without a word: the back-end would then refuse every
  // write at the first sale.
  if (!memory_ && sqlite3_db_readonly(h_, "main") == 1) {
    sqlite3_close(h_);
    throw std::runtime_error("the database file " + path + " cannot be written (read-only file or file system)");
  }
  // The time-out first: switching to WAL waits, like any statement, while another connection writes (the
  // checkpoint thread opens its own while the start-up migrates and seeds).
  script("PRAGMA busy_timeout=5000;");
  if (!memory_) script("PRAGMA journal_mode=WAL;");
  script("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
  // The log is checkpointed by the pool's own thread, never by SQLite inside a request's commit. Once a rush is
  // over, the log file is cut back to this size the next time it starts again from its beginning.
  if (!memory_) script("PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=" + std::to_string(kLogKeptBytes) + ";");
  pageSize_ = static_cast<int>(scalar("PRAGMA page_size"));
}

Db::~Db() {
  for (auto& [_, st] : cache_) sqlite3_finalize(st);
  if (!memory_) sqlite3_exec(h_, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  sqlite3_close(h_);
}

void Db::onCommit(std::function<bool(int walFrames)> fn) {
  onCommit_ = std::move(fn);
  // Runs once the commit is done and its write lock released (where SQLite's own automatic checkpoint runs). It
  // answers SQLITE_OK whatever happens: an error here would report the commit, which stands, as failed.
  sqlite3_wal_hook(
      h_,
      [](void* self, sqlite3* h, const char* name, int frames) {
        auto& db = *static_cast<Db*>(self);
        if (!db.onCommit_ || !db.onCommit_(frames)) return SQLITE_OK;
        int rc = sqlite3_wal_checkpoint_v2(h, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        int sys = sqlite3_system_errno(h);
        if (((rc & 0xff) == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT) && db.onFull_) db.onFull_();
        return SQLITE_OK;
      },
      this);
}

sqlite3_stmt* Db::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
    throw dbError(h_, "prepare failed");
  cache_.emplace(sql, st);
  return st;
}

static void bindAll(sqlite3_stmt* st, const std::vector<Arg>& args) {
  for (size_t k = 0; k < args.size(); ++k) {
    int idx = static_cast<int>(k + 1);
    const Val& v = args[k].v;
    if (auto p = std::get_if<int64_t>(&v)) sqlite3_bind_int64(st, idx, *p);
    else if (auto p = std::get_if<double>(&v)) sqlite3_bind_double(st, idx, *p);
    else if (auto p = std::get_if<std::string>(&v))
      sqlite3_bind_text(st, idx, p->data(), static_cast<int>(p->size()), SQLITE_TRANSIENT);
    else sqlite3_bind_null(st, idx);
  }
}

static void logStatement(const std::string& sql, std::chrono::steady_clock::time_point t0) {
  static std::mutex mu;
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::ostringstream line;
  line << "sql " << ms << "ms " << sql << "\n";
  // One write per line, so the request lines written from other threads never land inside it.
  std::lock_guard lk(mu);
  std::cerr << line.str();
}

std::vector<Row> Db::q(const std::string& sql, const std::vector<Arg>& args) {
  auto t0 = std::chrono::steady_clock::now();
  struct Timer {
    bool on;
    const std::string& sql;
    std::chrono::steady_clock::time_point t0;
    ~Timer() {
      if (on) logStatement(sql, t0);
    }
  } timer{logSql_, sql, t0};
  sqlite3_stmt* st = prepare(sql);
  bindAll(st, args);
  int n = sqlite3_column_count(st);
  auto cols = std::make_shared<std::vector<std::string>>();
  for (int c = 0; c < n; ++c) cols->push_back(sqlite3_column_name(st, c));
  std::vector<Row> rows;
  for (;;) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      Failure f = failure();
      sqlite3_reset(st);
      fail("query failed", f);
    }
    std::vector<Val> vals;
    vals.reserve(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: vals.emplace_back(static_cast<int64_t>(sqlite3_column_int64(st, c))); break;
        case SQLITE_FLOAT: vals.emplace_back(sqlite3_column_double(st, c)); break;
        case SQLITE_NULL: vals.emplace_back(std::monostate{}); break;
        default: {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          vals.emplace_back(std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, c))));
        }
      }
    }
    rows.emplace_back(cols, std::move(vals));
  }
  sqlite3_reset(st);
  return rows;
}

bool RowView::null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

int64_t RowView::i(int col) const { return sqlite3_column_int64(st_, col); }

double RowView::d(int col) const { return sqlite3_column_double(st_, col); }

std::string_view RowView::text(int col) const {
  const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  return t ? std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(st_, col))) : std::string_view();
}

void Db::each(const std::string& sql, const std::vector<Arg>& args, const std::function<void(const RowView&)>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  sqlite3_stmt* st = prepare(sql);
  // Reset however the reading ends, so the statement holds nothing once this returns or throws.
  struct Done {
    bool log;
    const std::string& sql;
    sqlite3_stmt* st;
    std::chrono::steady_clock::time_point t0;
    ~Done() {
      sqlite3_reset(st);
      if (log) logStatement(sql, t0);
    }
  } done{logSql_, sql, st, t0};
  bindAll(st, args);
  RowView row(st);
  for (;;) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) fail("query failed", failure());
    fn(row);
  }
}

std::optional<Row> Db::q1(const std::string& sql, const std::vector<Arg>& args) {
  auto rows = q(sql, args);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

int64_t Db::scalar(const std::string& sql, const std::vector<Arg>& args) {
  auto rows = q(sql, args);
  if (rows.empty()) return 0;
  return rows.front().firstInt();
}

int64_t Db::totalChanges() const { return sqlite3_total_changes64(h_); }

int Db::exec(const std::string& sql, const std::vector<Arg>& args) {
  q(sql, args);
  return sqlite3_changes(h_);
}

Db::Failure Db::failure() const {
  return Failure{sqlite3_extended_errcode(h_), sqlite3_system_errno(h_), sqlite3_errmsg(h_)};
}

void Db::fail(const std::string& what, const Failure& f) {
  if ((f.code & 0xff) == SQLITE_CONSTRAINT) throw DbConstraintError(f.message);
  // A full disk shows as SQLITE_FULL, or as an I/O error whose cause was ENOSPC (a quota: EDQUOT).
  if ((f.code & 0xff) == SQLITE_FULL || f.systemErrno == ENOSPC || f.systemErrno == EDQUOT) {
    if (onFull_) onFull_();
    throw DiskFullError(what + ": " + f.message);
  }
  throw std::runtime_error(what + ": " + f.message);
}

void Db::script(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(h_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    Failure f = failure();
    if (err) f.message = err;
    sqlite3_free(err);
    fail("script failed", f);
  }
}

std::vector<std::string> Db::tableNames() {
  std::vector<std::string> names;
  for (auto& r : q("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))
    names.push_back(r.s("name"));
  return names;
}

std::string Db::fingerprint() {
  crypto_generichash_state st;
  crypto_generichash_init(&st, nullptr, 0, 32);
  auto feed = [&](const std::string& s) {
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>("\x1f"), 1);
  };
  for (const auto& t : tableNames()) {
    feed("#" + t);
    sqlite3_stmt* s = nullptr;
    std::string sql = "SELECT * FROM \"" + t + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(h_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      sql = "SELECT * FROM \"" + t + "\"";
      sqlite3_prepare_v2(h_, sql.c_str(), -1, &s, nullptr);
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char* txt = sqlite3_column_text(s, c);
        feed(txt ? std::string(reinterpret_cast<const char*>(txt)) : "\x01NULL");
      }
    }
    sqlite3_finalize(s);
  }
  unsigned char out[32];
  crypto_generichash_final(&st, out, sizeof out);
  std::string hex(65, '\0');
  sodium_bin2hex(hex.data(), hex.size(), out, sizeof out);
  hex.pop_back();
  return hex;
}

// The transaction statements are prepared once per connection, as every other statement.
Tx::Tx(Db& db, bool write) : db_(db), write_(write) {
  db_.exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
  changesAtBegin_ = db_.totalChanges();
}

void Tx::suspend() {
  db_.exec("ROLLBACK");
  done_ = true;
}

void Tx::resume() {
  db_.exec(write_ ? "BEGIN IMMEDIATE" : "BEGIN");
  done_ = false;
}

Tx::~Tx() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (...) {
    }
  }
}

void Tx::commit() {
  // Rolled back by the destructor: nothing of it reaches the log.
  if (write_ && db_.totalChanges() != changesAtBegin_ && db_.writesHeld())
    throw DiskFullError("writes are held until the write-ahead log is emptied");
  db_.exec("COMMIT");
  done_ = true;
}

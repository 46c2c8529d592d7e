// SQLite connections: Db (one connection with small statement helpers), DbPool (a connection per concurrent request in
// WAL mode, writes serialised) and an RAII transaction.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

using Val = std::variant<std::monostate, int64_t, double, std::string>;

struct Arg {
  Val v;
  Arg(std::nullptr_t) {}
  Arg(int x) : v(static_cast<int64_t>(x)) {}
  Arg(long x) : v(static_cast<int64_t>(x)) {}
  Arg(long long x) : v(static_cast<int64_t>(x)) {}
  Arg(unsigned x) : v(static_cast<int64_t>(x)) {}
  Arg(bool x) : v(static_cast<int64_t>(x ? 1 : 0)) {}
  Arg(double x) : v(x) {}
  Arg(const char* x) : v(std::string(x)) {}
  Arg(std::string x) : v(std::move(x)) {}
  Arg(const std::optional<std::string>& x) { if (x) v = *x; }
  Arg(const std::optional<double>& x) { if (x) v = *x; }
  Arg(const std::optional<int64_t>& x) { if (x) v = *x; }
  Arg(const std::optional<bool>& x) { if (x) v = static_cast<int64_t>(*x ? 1 : 0); }
};

class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> cols, std::vector<Val> vals)
      : cols_(std::move(cols)), vals_(std::move(vals)) {}
  const Val& at(const std::string& name) const;
  bool null(const std::string& name) const { return std::holds_alternative<std::monostate>(at(name)); }
  std::string s(const std::string& name) const;
  std::optional<std::string> os(const std::string& name) const;
  int64_t i(const std::string& name) const;
  std::optional<int64_t> oi(const std::string& name) const;
  double d(const std::string& name) const;
  std::optional<double> od(const std::string& name) const;
  bool b(const std::string& name) const { return i(name) != 0; }
  std::optional<bool> ob(const std::string& name) const;
  int64_t firstInt() const;

 private:
  std::shared_ptr<const std::vector<std::string>> cols_;
  std::vector<Val> vals_;
};

// A row as it is read, its columns by position: valid only while the callback of Db::each runs.
class RowView {
 public:
  explicit RowView(sqlite3_stmt* st) : st_(st) {}
  bool null(int col) const;
  int64_t i(int col) const;
  double d(int col) const;
  std::string_view text(int col) const;

 private:
  sqlite3_stmt* st_;
};

struct DbConstraintError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The disk (or the user's quota) is full: what was being written is not recorded.
struct DiskFullError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fixes SQLite's process-wide configuration, once: called before any connection of the process opens.
void configureSqlite();

class Db {
 public:
  // logSql: each statement's duration goes to stderr with its text (never its values).
  explicit Db(const std::string& path, bool logSql = false);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  std::vector<Row> q(const std::string& sql, const std::vector<Arg>& args = {});
  std::optional<Row> q1(const std::string& sql, const std::vector<Arg>& args = {});
  int64_t scalar(const std::string& sql, const std::vector<Arg>& args = {});  // first column of the first row, 0 if none
  int exec(const std::string& sql, const std::vector<Arg>& args = {});       // number of changed rows
  // Hands each row to `fn` as it is read, keeping none: for long lists turned straight into an answer. `fn` may run
  // other statements, never this same one.
  void each(const std::string& sql, const std::vector<Arg>& args, const std::function<void(const RowView&)>& fn);
  void script(const std::string& sql);
  int64_t totalChanges() const;  // rows changed since the connection opened
  std::string fingerprint();
  std::vector<std::string> tableNames();
  bool isMemory() const { return memory_; }
  // Called after each commit of this connection with the number of frames in the write-ahead log. When it answers
  // true, the log is copied back at once on this connection (a passive checkpoint), before the commit returns; the
  // commit stands whatever that checkpoint finds.
  void onCommit(std::function<bool(int walFrames)> fn);
  // Called when a statement (or such a checkpoint) of this connection finds the disk full, before DiskFullError.
  void onFull(std::function<void()> fn) { onFull_ = std::move(fn); }
  // While `held` answers true, a write transaction that changed something is refused at its commit (DiskFullError)
  // and rolled back: nothing more goes into the log.
  void holdWritesWhile(std::function<bool()> held) { writesHeld_ = std::move(held); }
  bool writesHeld() const { return writesHeld_ && writesHeld_(); }
  int pageSize() const { return pageSize_; }

 private:
  sqlite3_stmt* prepare(const std::string& sql);
  // The last call's error, as it stands before the statement is reset.
  struct Failure {
    int code = 0, systemErrno = 0;
    std::string message;
  };
  Failure failure() const;
  [[noreturn]] void fail(const std::string& what, const Failure& f);
  sqlite3* h_ = nullptr;
  bool memory_ = false;
  bool logSql_ = false;
  int pageSize_ = 4096;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
  std::function<bool(int)> onCommit_;
  std::function<void()> onFull_;
  std::function<bool()> writesHeld_;
};

// Connections for concurrent requests. A file database runs in WAL mode with one connection per request in flight
// (kept for the next one): reads run side by side and never wait for a write, and writes take one mutex in turn.
// An in-memory database exists only on its one connection, so every lease of it takes that mutex.
// The file is only ever opened and closed through SQLite while the pool is open: on Linux, closing any descriptor of
// the file drops every lock this process holds on it, and another program opening the file would then take the
// server's write-ahead log for its own and delete it.
class DbPool {
 public:
  // Throws std::runtime_error, with one line that says why, when an existing file is damaged or cannot be written;
  // the file is left as it was.
  DbPool(const std::string& path, bool logSql);
  ~DbPool();
  DbPool(const DbPool&) = delete;
  DbPool& operator=(const DbPool&) = delete;

  class Lease {
   public:
    Lease(DbPool& pool, bool write);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Db& db() { return *db_; }
    // Lets other writers in (and, in memory, other readers) until relock(); the connection stays this lease's.
    void unlock();
    void relock();

   private:
    DbPool& pool_;
    bool serialised_;
    std::unique_lock<std::mutex> lock_;
    Db* db_ = nullptr;
  };

  Lease read() { return Lease(*this, false); }
  Lease write() { return Lease(*this, true); }
  bool isMemory() const { return memory_; }

 private:
  Db* take();
  void give(Db* db);
  std::string path_;
  bool memory_, logSql_;
  std::mutex writeMu_;
  std::mutex idleMu_;
  std::vector<std::unique_ptr<Db>> all_;
  std::vector<Db*> idle_;
  // A file database copies its write-ahead log back on a thread of its own, so no sale waits for it.
  void checkpointLoop();
  // Answers true when the log is to be copied back at once, by the committing connection.
  bool committed(int walFrames, int pageSize);
  void diskFull();
  std::mutex checkpointMu_;
  std::condition_variable checkpointCv_;
  bool stopping_ = false;
  bool logFull_ = false;    // the log has reached the size that calls for a checkpoint
  bool logDirty_ = false;   // something was committed since the last checkpoint
  // A write found the disk full: writes are refused until the log has been copied back and cut to nothing.
  std::atomic<bool> diskFull_{false};
  std::thread checkpointer_;
};

// BEGIN IMMEDIATE (write) or BEGIN (read); rolled back unless commit() ran.
class Tx {
 public:
  Tx(Db& db, bool write);
  ~Tx();
  void commit();
  // Ends the transaction without a write (rolled back) / begins it again.
  void suspend();
  void resume();

 private:
  Db& db_;
  bool write_;
  bool done_ = false;
  int64_t changesAtBegin_ = 0;
};

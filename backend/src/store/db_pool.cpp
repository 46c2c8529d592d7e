#include "store/db.hpp"

#include "store/data_lock.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

std::string oneLine(std::string text) {
  for (auto& ch : text)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return text;
}

// Reads the whole file through a connection that writes nothing (query_only) and, closing, copies no log back: a
// damaged file is refused as it was found, never written into first. A sound one is closed as any last connection
// is, its log copied back and removed, so the pool starts on the file as a clean stop left it. Only a failed check
// of the content is called damage: a file that cannot be opened or read says so, with SQLite's reason.
void checkFile(const std::string& path) {
  configureSqlite();  // the first connection of the process fixes SQLite's configuration
  sqlite3* h = nullptr;
  std::string problem;
  bool damaged = false;
  int code = sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code == SQLITE_OK) {
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(h, "PRAGMA query_only=1;", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* st = nullptr;
    code = sqlite3_prepare_v2(h, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (code == SQLITE_OK) {
      code = sqlite3_step(st);
      if (code == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!text || std::strcmp(text, "ok") != 0) {
          problem = text ? text : "unreadable answer";
          damaged = true;
        }
        code = SQLITE_OK;
      }
    }
    if (code != SQLITE_OK) problem = sqlite3_errmsg(h);
    sqlite3_finalize(st);
  } else {
    problem = h ? sqlite3_errmsg(h) : "cannot be opened";
  }
  if (problem.empty()) sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  sqlite3_close(h);
  if (problem.empty()) return;
  int primary = code & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
    throw std::runtime_error("the database file " + path + " is held by another program (" + oneLine(problem) + ")");
  if (damaged || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
    throw std::runtime_error("the database file " + path + " is damaged (" + oneLine(problem) +
                             "); it was left as it was: see \"A damaged database\" in the back-end's README");
  throw std::runtime_error("the database file " + path + " cannot be opened or read (" + oneLine(problem) +
                           "); it was left as it was");
}

// A new file is made readable by its owner only (SQLite gives its -wal and -shm files the same mode); an existing one
// is checked. Both before the pool's first connection, the only time the file may be opened outside SQLite. The
// folder first: SQLite makes its -wal and -shm files beside the database.
void prepareFile(const std::string& path) {
  requireWritableFolder(std::filesystem::path(path).parent_path().string());
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    checkFile(path);
    return;
  }
  if (errno != ENOENT) throw std::runtime_error("cannot open database " + path + ": " + std::strerror(errno));
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create database " + path + ": " + std::strerror(errno));
  ::close(fd);
}

}  // namespace

DbPool::DbPool(const std::string& path, bool logSql) : path_(path), memory_(path == ":memory:"), logSql_(logSql) {
  if (!memory_) prepareFile(path_);
  give(take());  // opens the first connection now, so a bad path fails the start
  if (!memory_) checkpointer_ = std::thread([this] { checkpointLoop(); });
}

DbPool::~DbPool() {
  {
    std::lock_guard lk(checkpointMu_);
    stopping_ = true;
  }
  checkpointCv_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
}

// Frames (pages) in the log that call for a checkpoint (SQLite's own default), and the longest a commit stays in the
// log alone. A checkpoint syncs the log and the database file, and each sync costs every writer of the disk: the
// log is copied back when it has grown, at most four times a second, or two seconds after a quiet commit (a power
// cut, never a killed process, can lose what is in the log alone; see synchronous=NORMAL in the README).
static constexpr int kCheckpointFrames = 1000;
static constexpr auto kCheckpointEvery = std::chrono::milliseconds(250);
static constexpr auto kCheckpointQuiet = std::chrono::seconds(2);
// Under a steady stream of reads and writes a passive checkpoint never catches up (some reader always holds an
// older snapshot), so the log would only grow. Past this many frames the writers wait a moment at their mutex while
// the checkpoint copies the rest and waits (50 ms at most) for the readers to leave the log: the next commit then
// writes the log from its start again.
static constexpr int64_t kRestartFrames = 8000;

// Past this many frames, the log's size is weighed against the room left on its file system after each commit: once it
// holds a quarter of that room, the committing connection copies it back at once (the next commit then writes the log
// from its start again), so on a nearly full disk the log never takes the last of the room from the database file.
static constexpr int kLowRoomFrames = 32;

static int64_t roomLeft(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return INT64_MAX;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

bool DbPool::committed(int walFrames, int pageSize) {
  bool wake = false;
  {
    std::lock_guard lk(checkpointMu_);
    logDirty_ = true;
    if (walFrames >= kCheckpointFrames && !logFull_) logFull_ = wake = true;
  }
  if (wake) checkpointCv_.notify_all();
  if (walFrames < kLowRoomFrames) return false;
  // A frame is a page and its 24-byte header.
  return static_cast<int64_t>(walFrames) * (pageSize + 24) * 4 >= roomLeft(path_);
}

void DbPool::diskFull() {
  {
    std::lock_guard lk(checkpointMu_);
    diskFull_ = true;
  }
  checkpointCv_.notify_all();
}

namespace {

// A checkpoint that holds the writers waits this long at most for the readers to leave the log, then gives up until
// its next turn.
class ShortWait {
 public:
  explicit ShortWait(Db& db) : db_(db) { db_.script("PRAGMA busy_timeout=50;"); }
  ~ShortWait() {
    try {
      db_.script("PRAGMA busy_timeout=5000;");
    } catch (...) {
    }
  }

 private:
  Db& db_;
};

}  // namespace

void DbPool::checkpointLoop() {
  // A passive checkpoint waits for no reader or writer; what it cannot copy yet is copied next time. Its connection
  // is opened on the first turn that can (the start-up may hold the database for a while to migrate and seed).
  std::unique_ptr<Db> own;
  bool told = false;
  std::unique_lock lk(checkpointMu_);
  for (;;) {
    checkpointCv_.wait_for(lk, kCheckpointQuiet, [this] { return stopping_ || logFull_ || diskFull_; });
    if (stopping_) return;
    bool full = diskFull_;
    if (!full && !logFull_ && !logDirty_) continue;
    logFull_ = logDirty_ = false;
    lk.unlock();
    bool emptied = false;
    try {
      if (!own) own = std::make_unique<Db>(path_, logSql_);
      if (full) {
        // After a full disk, the log is copied back whole and cut to nothing as soon as that can be done (there is
        // room for the file to grow, no reader is left in the log): the space it held goes back to the disk before
        // the next sales fill it again. Until then each turn tries again.
        std::lock_guard writers(writeMu_);
        ShortWait wait(*own);
        auto done = own->q1("PRAGMA wal_checkpoint(TRUNCATE)");
        if (done && done->i("busy") == 0) {
          // Still before any writer goes on: a write that finds the disk full again says so after this.
          std::lock_guard state(checkpointMu_);
          diskFull_ = false;
          emptied = true;
        }
      } else {
        auto passive = own->q1("PRAGMA wal_checkpoint(PASSIVE)");
        if (passive && passive->i("log") >= kRestartFrames) {
          std::lock_guard writers(writeMu_);
          ShortWait wait(*own);
          own->q("PRAGMA wal_checkpoint(RESTART)");
        }
      }
      told = false;
    } catch (const std::exception& e) {
      if (!told) std::cerr << "checkpoint: " << e.what() << " (tried again in a moment)\n";
      told = true;
    }
    lk.lock();
    if (emptied) std::cerr << "checkpoint: the disk has room again; the write-ahead log is copied back and emptied\n";
    // Room for the writers between two checkpoints.
    if (checkpointCv_.wait_for(lk, kCheckpointEvery, [this] { return stopping_; })) return;
  }
}

Db* DbPool::take() {
  std::lock_guard lk(idleMu_);
  if (memory_ && !all_.empty()) return all_.front().get();
  if (!idle_.empty()) {
    Db* db = idle_.back();
    idle_.pop_back();
    return db;
  }
  all_.push_back(std::make_unique<Db>(path_, logSql_));
  if (!memory_) {
    Db* db = all_.back().get();
    db->onCommit([this, db](int frames) { return committed(frames, db->pageSize()); });
    db->onFull([this] { diskFull(); });
    db->holdWritesWhile([this] { return diskFull_.load(); });
  }
  return all_.back().get();
}

void DbPool::give(Db* db) {
  if (memory_) return;
  std::lock_guard lk(idleMu_);
  idle_.push_back(db);
}

DbPool::Lease::Lease(DbPool& pool, bool write) : pool_(pool), serialised_(write || pool.memory_) {
  if (serialised_) lock_ = std::unique_lock(pool_.writeMu_);
  db_ = pool_.take();
}

DbPool::Lease::~Lease() {
  pool_.give(db_);
  if (lock_.owns_lock()) lock_.unlock();
}

void DbPool::Lease::unlock() {
  if (lock_.owns_lock()) lock_.unlock();
}

void DbPool::Lease::relock() {
  if (serialised_ && !lock_.owns_lock()) lock_.lock();
}

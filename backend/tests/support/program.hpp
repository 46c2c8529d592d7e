// The real program, run as a process of its own on a data folder: what a kill, another program or the machine
// does to it is seen as the till would see it.
#pragma once
#include <sys/types.h>

#include <cstddef>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/test_backend.hpp"

// A new empty folder in the temporary directory.
std::string freshDir();

// Runs the program to its end with these arguments (under `wrapper`, a command such as setpriv, when given) and
// answers its exit code and what it wrote to stderr.
std::pair<int, std::string> runProgram(const std::string& args, const std::string& dir, const std::string& wrapper = "");

// The program on `dir`/backend.sqlite3, started on a free port; stop(SIGKILL) ends it without a chance to clean up.
class Program {
 public:
  explicit Program(const std::string& dir, const std::vector<std::string>& extra = {});
  ~Program() { stop(15); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  void stop(int sig);
  int port() const { return port_; }
  // The most memory the process has held so far (VmHWM), in KiB.
  long peakKib() const;
  // The sockets it holds open (its connections, the listening one, its helpers' pipes are not sockets).
  size_t openSockets() const;
  // The processes it started (its password-hashing helpers).
  std::vector<pid_t> children() const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A small file system of its own (tmpfs), or nothing when this machine does not let the tests mount one.
class SmallDisk {
 public:
  explicit SmallDisk(const char* size);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Fills the disk that holds `path` to its last byte, in that new file; answers how much was written.
size_t fill(const std::string& path);

// A folder seen read-only (a read-only bind mount over itself, which holds for root too) while this lives; nothing
// when this machine does not let the tests mount.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string& dir);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// The file's bytes (empty when there is none).
std::string readFile(const std::string& path);

// The demo's Analakely store.
std::string storeOf(Api& api, const std::string& admin);

// Cash sales one after another until one is refused (2 000 at most); the answered ones go in `answered`.
Reply sellUntilRefused(Api& api, const std::string& store, const std::string& admin, std::set<std::string>& answered);

// A paid cash sale of one line in that store.
Json cashSale(const std::string& storeId);

// The organisation's whole order list, as the program answers it (signed in as the demo admin).
Json allOrders(int port, const std::string& storeId);

// Every answered order is in the list exactly once, and no reference was given twice.
void expectEachOnce(const Json& list, const std::set<std::string>& answered);

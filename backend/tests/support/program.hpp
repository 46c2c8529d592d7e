// The real program, run as a process of its own on a data folder: what a kill, another program or the machine
// does to it is seen as the till would see it.
#pragma once
#include <sys/types.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/test_backend.hpp"

// A new empty folder in the temporary directory.
std::string freshDir();

// Runs the program to its end with these arguments and answers its exit code and what it wrote to stderr.
std::pair<int, std::string> runProgram(const std::string& args, const std::string& dir);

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

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A paid cash sale of one line in that store.
Json cashSale(const std::string& storeId);

// The organisation's whole order list, as the program answers it (signed in as the demo admin).
Json allOrders(int port, const std::string& storeId);

// Every answered order is in the list exactly once, and no reference was given twice.
void expectEachOnce(const Json& list, const std::set<std::string>& answered);

/*
 * Runs the back-end binary as a child process for tests and inspects it while it runs. A Program
 * starts the binary with an ephemeral port and reads the port from its first line of standard
 * output. It then reads peak memory, open sockets and child processes from /proc until stop reaps
 * the process. SmallDisk and ReadOnlyFolder mount a small tmpfs or a read-only bind over a folder
 * for the object's lifetime. The remaining helpers sell cash orders until refused, list orders and
 * check that each answered order appears exactly once.
 */
#include "support/program.hpp"

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

std::string freshDir() {
  std::string tmpl = (fs::temp_directory_path() / "till-backend-program-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so tmpl becomes the created folder's path.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

std::pair<int, std::string> runProgram(const std::string& args, const std::string& dir, const std::string& wrapper) {
  std::string err = dir + "/stderr.txt";
  // timeout ends a run after 10 seconds. Standard output is discarded, and standard error goes to
  // a file read just below.
  std::string cmd = "timeout 10 " + wrapper + (wrapper.empty() ? "" : " ") + TILL_BACKEND_BIN + " " + args +
                    " >/dev/null 2>" + err;
  int rc = std::system(cmd.c_str());
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  fs::remove(err, ec);
  // The command's exit code, or -1 when it did not exit normally; a run cut short by timeout exits
  // with 124.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, text};
}

Program::Program(const std::string& dir, const std::vector<std::string>& extra) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  std::string db = dir + "/backend.sqlite3";
  // Port 0 lets the system pick a free port.
  std::vector<std::string> args = {TILL_BACKEND_BIN, "--port", "0", "--db", db, "--hash-strength", "min", "--log", "error"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  // In the child, the pipe becomes standard output. If execv fails, 127 is the exit code.
  if (pid_ == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::execv(TILL_BACKEND_BIN, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string line;
  // Reads one byte at a time up to the first newline, so nothing past that line is taken from the
  // pipe.
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(fds[0]);
  auto at = line.find("127.0.0.1:");
  if (at == std::string::npos) {
    // Kills and reaps the child before throwing, so no process is left running.
    stop(SIGKILL);
    throw std::runtime_error("the back-end did not start: " + line);
  }
  port_ = std::stoi(line.substr(at + 10));
}

void Program::stop(int sig) {
  if (pid_ > 0) {
    ::kill(pid_, sig);
    ::waitpid(pid_, nullptr, 0);
    // Resetting pid_ makes a second stop do nothing.
    pid_ = -1;
  }
}

long Program::peakKib() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (in >> key) {
    // VmHWM is the resident peak in kB; 0 is returned when the line is absent.
    if (key == "VmHWM:") {
      long kib = 0;
      in >> kib;
      return kib;
    }
    // Skips the rest of the line so the next read is a key.
    std::getline(in, key);
  }
  return 0;
}

size_t Program::openSockets() const {
  size_t n = 0;
  std::error_code ec;
  // With an error code, a missing folder gives zero instead of throwing.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
    std::error_code rec;
    if (fs::read_symlink(fd.path(), rec).string().rfind("socket:", 0) == 0) ++n;
  }
  return n;
}

std::vector<pid_t> Program::children() const {
  std::vector<pid_t> out;
  std::error_code ec;
  // Every thread of the process has its own children file, and all are gathered.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) out.push_back(child);
  }
  return out;
}

SmallDisk::SmallDisk(const char* size) : dir_(freshDir()) {
  // Mounting needs privilege. On failure mounted_ stays false and the folder is an ordinary
  // temporary one.
  mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, (std::string("size=") + size + ",mode=0700").c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // A lazy unmount lets the folder be removed even while something still holds it.
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

size_t fill(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  // Unbuffered, so each fwrite meets the full disk at once.
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::string block(64 * 1024, 'f');
  size_t total = 0;
  // Smaller and smaller writes fill the disk down to its last byte.
  for (size_t size : {block.size(), size_t{4096}, size_t{512}, size_t{1}})
    while (std::fwrite(block.data(), 1, size, f) == size) total += size;
  std::fclose(f);
  return total;
}

ReadOnlyFolder::ReadOnlyFolder(const std::string& dir) : dir_(dir) {
  // Without the bind mount the constructor returns quietly with mounted_ false.
  if (::mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
  if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    ::umount2(dir_.c_str(), MNT_DETACH);
    throw std::runtime_error("cannot remount " + dir_ + " read-only");
  }
  mounted_ = true;
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string storeOf(Api& api, const std::string& admin) {
  return Api::idByName(api.get("/api/stores", admin).json["data"], "Analakely");
}

Reply sellUntilRefused(Api& api, const std::string& store, const std::string& admin, std::set<std::string>& answered) {
  // At most 2000 sales. An empty Reply comes back if none was refused.
  for (int n = 0; n < 2000; ++n) {
    auto r = api.post("/api/orders", cashSale(store), admin);
    if (r.status != 200) return r;
    // Only orders the server accepted are recorded.
    answered.insert(r.json["data"]["id"].get<std::string>());
  }
  return {};
}

Json cashSale(const std::string& storeId) {
  // The total equals the single item's subtotal.
  return {{"type", "ON_SITE"}, {"paymentStatus", "PAID"}, {"paymentMethod", "CASH"}, {"customerName", "Client"},
          {"total", 5000}, {"storeId", storeId},
          {"items", Json::array({{{"menuItemId", "mit_x"}, {"name", "Coca"}, {"price", 5000}, {"quantity", 1},
                                  {"subtotal", 5000}}})}};
}

Json allOrders(int port, const std::string& storeId) {
  // A new Api on the given port signs in as admin for this one list.
  Api api(port);
  auto r = api.get("/api/orders?storeId=" + storeId, api.admin());
  if (r.status != 200) throw std::runtime_error("the order list answered " + std::to_string(r.status));
  return r.json["data"];
}

void expectEachOnce(const Json& list, const std::set<std::string>& answered) {
  std::map<std::string, int> seen;
  std::set<std::string> references;
  for (const auto& o : list) {
    ++seen[o["id"].get<std::string>()];
    // No two listed orders may share a reference.
    EXPECT_TRUE(references.insert(o["reference"].get<std::string>()).second) << o["reference"];
  }
  // An answered id missing from the list shows up as a count of 0.
  for (const auto& id : answered) EXPECT_EQ(seen[id], 1) << id;
}

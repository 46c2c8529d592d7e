// A private CUPS scheduler started by a test, with raw queues whose device is
// a socket listener inside the test.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brunora::testing {

using namespace std::chrono_literals;
using ListenerBytes = std::vector<std::uint8_t>;

// Accepts the device connections of the queue and keeps what each one sent.
class Listener {
 public:
  // Binding with the zero port from the value-initialised address lets the kernel choose a free
  // loopback port, which getsockname then reads back; none of the socket calls are checked for
  // errors.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // Shutting the socket down wakes the accept() blocked in run(), which then returns a negative
  // value and ends the thread before the join.
  ~Listener() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int port() const { return port_; }

  // The bytes of the first completed connection, waited for up to `limit`.
  std::optional<ListenerBytes> received(std::chrono::milliseconds limit = 10s) {
    // Polls every 10 ms and returns a copy of the first recorded connection; only connections that
    // have been fully read are recorded.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard lock(mutex_);
        if (!jobs_.empty()) return jobs_.front();
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
  // Forgets what was received so far.
  void clear() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
  }
  // Counts every recorded connection, including one that sent no bytes.
  std::size_t connections() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  // Serves one connection at a time: it reads until the peer closes or a read fails, then records
  // the bytes.
  void run() {
    while (!stop_) {
      const int client = accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      ListenerBytes bytes;
      std::uint8_t chunk[4096];
      for (ssize_t n; (n = read(client, chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
      close(client);
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(bytes));
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<ListenerBytes> jobs_;
};

// Runs a command found through PATH and captures its standard output; the result is true only if
// the command started and exited successfully, and *output becomes empty when nothing was
// captured.
inline bool run(const std::vector<std::string>& command, std::string* output = nullptr) {
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  const bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                                    nullptr, &status, nullptr);
  if (output != nullptr) *output = out != nullptr ? out : "";
  g_free(out);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

// A scheduler of the test's own, listening on a socket in a temporary folder.
class PrivateCups {
 public:
  PrivateCups() {
    gchar* dir = g_dir_make_tmp("brunora-cups-XXXXXX", nullptr);
    root_ = dir;
    g_free(dir);
    g_chmod(root_.c_str(), 0755);  // the backends run as lp
    socket_ = root_ + "/cups.sock";
    for (const char* sub : {"/spool", "/spool/tmp", "/cache", "/state", "/log", "/ppd"}) {
      g_mkdir_with_parents((root_ + sub).c_str(), 0755);
    }
    // Puts every server path inside the temporary folder; FileDevice Yes is also allowed.
    std::ofstream(root_ + "/cups-files.conf")
        << "ServerRoot " << root_ << "\nRequestRoot " << root_ << "/spool\nTempDir " << root_
        << "/spool/tmp\nCacheDir " << root_ << "/cache\nStateDir " << root_ << "/state\nAccessLog " << root_
        << "/log/access_log\nErrorLog " << root_ << "/log/error_log\nPageLog " << root_
        << "/log/page_log\nPrintcap " << root_ << "/printcap\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n";
    // The scheduler listens only on the domain socket, with browsing off and every request
    // allowed.
    std::ofstream(root_ + "/cupsd.conf")
        << "Listen " << socket_ << "\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
        << "WebInterface No\nPreserveJobHistory Yes\nLogLevel warn\n"
        << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";

    gchar* cupsd = g_find_program_in_path("cupsd");
    // Without cupsd on PATH, /usr/sbin/cupsd is tried; an empty program name means that neither
    // was found.
    if (cupsd == nullptr) cupsd = g_strdup(g_file_test("/usr/sbin/cupsd", G_FILE_TEST_IS_EXECUTABLE) ? "/usr/sbin/cupsd" : "");
    const std::string program = cupsd;
    g_free(cupsd);
    if (program.empty()) {
      problem_ = "cupsd is not installed";
      return;
    }
    const std::string conf = root_ + "/cupsd.conf";
    const std::string files = root_ + "/cups-files.conf";
    // The child runs cupsd in the foreground with both generated configurations; 127 is its exit
    // status when exec fails.
    pid_ = fork();
    if (pid_ == 0) {
      execl(program.c_str(), program.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    // Asks lpstat for the scheduler state up to 200 times, 25 ms apart (about 5 s); if the child
    // has already exited, pid_ is cleared so the destructor does not signal a reaped process.
    for (int i = 0; i < 200; ++i) {
      std::string out;
      if (run({"lpstat", "-h", socket_, "-r"}, &out) && out.find("scheduler is running") != std::string::npos) {
        return;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(25ms);
    }
    problem_ = "the private cupsd did not start";
  }

  // Stops and reaps the scheduler when one is running, then deletes the whole temporary tree.
  ~PrivateCups() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    run({"rm", "-rf", root_});
  }

  const std::string& problem() const { return problem_; }
  const std::string& socket() const { return socket_; }

  bool addRawQueue(const std::string& name, int port) {
    return run({"lpadmin", "-h", socket_, "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(port)});
  }
  bool rejectJobs(const std::string& name) { return run({"cupsreject", "-h", socket_, name}); }

 private:
  std::string root_;
  std::string socket_;
  std::string problem_;
  pid_t pid_ = -1;
};

// The jobs of a queue on the scheduler chosen with cupsSetServer.
struct Job {
  std::string title;
  ipp_jstate_t state;
};

// Reads from the server chosen with cupsSetServer (CUPS_HTTP_DEFAULT); a failed request gives a
// count of zero or less, which yields an empty list.
inline std::vector<Job> jobsOf(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  // Asks for all jobs, including finished ones, which PreserveJobHistory keeps in the scheduler.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<Job> result;
  for (int i = 0; i < count; ++i) result.push_back({jobs[i].title, jobs[i].state});
  cupsFreeJobs(count, jobs);
  return result;
}

// Waits until every job of the queue has left the pending, held and processing states.
inline void waitForJobs(const std::string& queue) {
  // Waits up to 400 × 25 ms = 10 s, then returns without any sign that the time ran out.
  for (int i = 0; i < 400; ++i) {
    bool busy = false;
    // In the IPP job-state order, states below stopped are pending, held and processing.
    for (const auto& job : jobsOf(queue)) busy = busy || job.state < IPP_JSTATE_STOPPED;
    if (!busy) return;
    std::this_thread::sleep_for(25ms);
  }
}

}  // namespace brunora::testing

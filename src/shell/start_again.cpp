/*
 * Lets the host run itself again when WebKit's fatal "readPIDFromPeer:" error ends it with a
 * breakpoint trap. startAgainAfterEarlyPageEnd must run first. It copies the arguments, keeping
 * only start notes from the last minute, and the environment into heap storage, builds the argv
 * and envp arrays that the exec needs, and installs a GLib log handler, a structured log writer
 * and a SIGTRAP handler. The two log hooks only raise earlyPageEnd. The trap handler does the
 * work: if the flag is up and the count allows it, it writes a fresh note, closes every descriptor
 * above 2 and execs /proc/self/exe; otherwise the trap takes its default action.
 */
#include "start_again.hpp"

#include <glib.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace brunora::shell {

namespace {

// Where the host notes, among its arguments, when it started itself again (seconds of the
// system's monotonic clock, which an exec keeps).
constexpr std::string_view kAgainAt = "--started-again-at=";
// Earlier notes count only while they are younger than kSpanSeconds. Another start is allowed only
// while the recent notes plus one stay below kLimit.
constexpr long kSpanSeconds = 60;
constexpr std::size_t kLimit = 3;
constexpr std::string_view kEarlyEnd = "readPIDFromPeer:";

// The log hooks set this flag and the signal handler reads it; volatile sig_atomic_t keeps that
// read defined inside a handler.
volatile sig_atomic_t earlyPageEnd = 0;

// Everything the trap's handler needs, made before: it may call only async-signal-safe functions.
struct Again {
  std::vector<std::string> arguments;  // the process's, without its older notes
  std::vector<std::string> environment;
  // These arrays point into the strings of arguments and environment, so those two vectors must
  // not change once the arrays are built, or the pointers dangle.
  std::vector<char*> argv;
  std::vector<char*> envp;
  // 64 bytes fit the 19-character prefix, at most 23 digits and the terminator.
  char note[64] = {};  // the note of this start, written by the handler
  bool allowed = false;
};
Again* again = nullptr;

long secondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec);
}

// Builds the note by hand because snprintf is not async-signal-safe. Digits are collected lowest
// first and then copied back reversed: 4521 is held as "1254" in digits and written as "4521" in
// out.
void writeNote(char* out, long seconds) {
  std::memcpy(out, kAgainAt.data(), kAgainAt.size());
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + seconds % 10);
    seconds /= 10;
  } while (seconds > 0 && count < 23);
  char* at = out + kAgainAt.size();
  while (count > 0) *at++ = digits[--count];
  *at = '\0';
}

// execve returns only when it fails; control then falls through to the default action below, the
// same path taken when the flag is down or the limit is reached.
void onTrap(int) {
  if (earlyPageEnd && again && again->allowed) {
    static constexpr char kSaid[] =
        "brunora-till: the page's web process ended as it started; starting the till again\n";
    (void)!write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    writeNote(again->note, secondsNow());
    // Nothing of this run goes on: its display connection (its window), sockets and files.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
      for (int fd = 3; fd < 65536; ++fd) close(fd);
    execve("/proc/self/exe", again->argv.data(), again->envp.data());
  }
  // The default action is restored before the signal is raised again, so the trap ends the process
  // as it would with no handler installed.
  signal(SIGTRAP, SIG_DFL);
  raise(SIGTRAP);
}

bool isEarlyEnd(const char* message) { return message && std::string_view(message).starts_with(kEarlyEnd); }

void noteError(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (isEarlyEnd(message)) earlyPageEnd = 1;
  g_log_default_handler(domain, level, message, nullptr);
}

GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  // Only error-level records are scanned. A negative field length marks a NUL-terminated string
  // value, and that is the only form compared here.
  if (level & G_LOG_LEVEL_ERROR)
    for (gsize i = 0; i < count; ++i)
      if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].length < 0 &&
          isEarlyEnd(static_cast<const char*>(fields[i].value)))
        earlyPageEnd = 1;
  return g_log_writer_default(level, fields, count, nullptr);
}

}  // namespace

void startAgainAfterEarlyPageEnd(int argc, char** argv) {
  again = new Again;
  const long now = secondsNow();
  std::size_t recent = 0;
  // Worked example: with no notes, recent is 0 and 0+1<3 allows a start. After one start there is
  // one recent note, and 2<3 still allows. After a second start within 60 seconds, recent is 2 and
  // 3<3 forbids, so the next trap ends the process. Notes 60 or more seconds old are dropped from
  // the arguments.
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with(kAgainAt)) {
      const long at = std::strtol(argv[i] + kAgainAt.size(), nullptr, 10);
      if (now - at < kSpanSeconds) {
        ++recent;
        again->arguments.emplace_back(argument);
      }
      continue;
    }
    again->arguments.emplace_back(argument);
  }
  again->allowed = recent + 1 < kLimit;
  for (char** variable = environ; *variable; ++variable) again->environment.emplace_back(*variable);
  for (std::string& argument : again->arguments) again->argv.push_back(argument.data());
  // The note buffer goes last, so each start appends its own note after the recent notes it kept.
  again->argv.push_back(again->note);
  again->argv.push_back(nullptr);
  for (std::string& variable : again->environment) again->envp.push_back(variable.data());
  again->envp.push_back(nullptr);

  // This handler catches errors logged through g_log in the default domain, and the writer below
  // catches structured logging. Both then pass the record on to GLib's defaults, so it is still
  // logged.
  g_log_set_handler(nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                    noteError, nullptr);
  g_log_set_writer_func(writeLog, nullptr, nullptr);
  struct sigaction action{};
  action.sa_handler = onTrap;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTRAP, &action, nullptr);
}

}  // namespace brunora::shell

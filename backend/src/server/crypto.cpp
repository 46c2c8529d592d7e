#include "server/crypto.hpp"

#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {
std::atomic<uint64_t> gVerifications{0};

// The work of one hash, however it is run.
struct HashJob {
  char op = 'H';  // H: hash the password at that strength; V: verify it against the hash
  unsigned long long ops = 0;
  size_t mem = 0;
  std::string password, hash;
};

std::string compute(const HashJob& job) {
  if (job.op == 'V')
    return crypto_pwhash_str_verify(job.hash.c_str(), job.password.data(), job.password.size()) == 0 ? "1" : "0";
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, job.password.data(), job.password.size(), job.ops, job.mem) != 0) return "";
  return out;
}

bool writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

using HashClock = std::chrono::steady_clock;
constexpr HashClock::time_point kNoDeadline = HashClock::time_point::max();

// Reads n bytes, waiting until the deadline at most.
bool readAll(int fd, void* data, size_t n, HashClock::time_point deadline = kNoDeadline) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    if (deadline != kNoDeadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - HashClock::now()).count();
      if (left <= 0) return false;
      pollfd ready{fd, POLLIN, 0};
      int r = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60000)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) continue;  // the deadline is weighed again
    }
    ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool writeText(int fd, const std::string& s) {
  uint32_t n = static_cast<uint32_t>(s.size());
  return writeAll(fd, &n, sizeof n) && writeAll(fd, s.data(), s.size());
}

bool readText(int fd, std::string& s, HashClock::time_point deadline = kNoDeadline) {
  uint32_t n = 0;
  if (!readAll(fd, &n, sizeof n, deadline) || n > (1u << 20)) return false;
  s.assign(n, '\0');
  return readAll(fd, s.data(), n, deadline);
}

// How long a helper may take to answer one job: some seconds beyond what the hash costs, scaled from the cost of an
// interactive-strength hash (a fraction of a second) by the hash's passes and memory. A helper that is stopped or
// stuck is ended when that time is up, so no sign-in waits on it for ever.
constexpr auto kHelperGrace = std::chrono::seconds(5);

std::chrono::milliseconds answerWithin(const HashJob& job) {
  double passes = static_cast<double>(job.ops), kib = static_cast<double>(job.mem) / 1024;
  if (job.op == 'V') {
    // $argon2id$v=19$m=65536,t=2,p=1$…: the hash says what verifying it costs.
    passes = kib = 0;
    auto m = job.hash.find("$m="), t = job.hash.find(",t=");
    if (m != std::string::npos && t != std::string::npos) {
      kib = std::strtod(job.hash.c_str() + m + 3, nullptr);
      passes = std::strtod(job.hash.c_str() + t + 3, nullptr);
    }
  }
  double interactive = static_cast<double>(crypto_pwhash_OPSLIMIT_INTERACTIVE) *
                       (static_cast<double>(crypto_pwhash_MEMLIMIT_INTERACTIVE) / 1024);
  double scale = std::clamp(passes * kib / interactive, 1.0, 100.0);
  return std::chrono::milliseconds(static_cast<long long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kHelperGrace).count() * scale));
}

// A process that only hashes, for one worker thread: argon2 maps and unmaps tens of megabytes for every hash, and
// in the server's own process those page faults and unmappings hold up the memory map every request thread needs
// for a moment (a burst of sign-ins made health checks wait a tenth of a second). It ends with the thread that
// started it, and holds none of the server's files.
class HashProcess {
 public:
  HashProcess() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) serve(sv[1], parent);
    ::close(sv[1]);
    if (pid < 0) {
      ::close(sv[0]);
      return;
    }
    pid_ = pid;
    fd_ = sv[0];
  }
  ~HashProcess() { end(); }
  bool ready() const { return fd_ >= 0; }
  // The result, or none when the process is gone or has not answered in time (it is then ended).
  std::optional<std::string> run(const HashJob& job) {
    std::string ops = std::to_string(job.ops), mem = std::to_string(job.mem), reply;
    auto deadline = HashClock::now() + answerWithin(job);
    // The job is a few hundred bytes: the socket's buffer takes it whole, whatever the helper is doing.
    if (writeText(fd_, std::string(1, job.op)) && writeText(fd_, ops) && writeText(fd_, mem) &&
        writeText(fd_, job.password) && writeText(fd_, job.hash) && readText(fd_, reply, deadline))
      return reply;
    end();
    return std::nullopt;
  }

 private:
  [[noreturn]] static void serve(int fd, pid_t parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    if (fd > 3) ::close_range(3, static_cast<unsigned>(fd - 1), 0);
    ::close_range(static_cast<unsigned>(fd + 1), ~0U, 0);
    ::setpriority(PRIO_PROCESS, 0, 10);
    for (;;) {
      HashJob job;
      std::string op, ops, mem;
      if (!readText(fd, op) || op.size() != 1 || !readText(fd, ops) || !readText(fd, mem) || !readText(fd, job.password) ||
          !readText(fd, job.hash))
        ::_exit(0);
      job.op = op[0];
      job.ops = std::stoull(ops);
      job.mem = static_cast<size_t>(std::stoull(mem));
      if (!writeText(fd, compute(job))) ::_exit(0);
    }
  }
  void end() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  int fd_ = -1;
  pid_t pid_ = -1;
};

// A password hash takes a core and tens of megabytes for a good fraction of a second. Hashes run on their own
// threads, at most half the cores of them, each through a process of its own at a lower priority: a burst of
// sign-ins queues there and yields the processor to sales and health checks instead of taking the machine from
// them. The caller waits for its result.
class HashWorkers {
  using Helper = std::unique_ptr<HashProcess>;

 public:
  std::string run(const HashJob& job) {
    // A helper that is gone or does not answer in time is ended and replaced by a new one, which gets the job once
    // more; if that one fails too, the hash runs on this thread.
    auto task = std::make_shared<std::packaged_task<std::string(Helper&)>>([&job](Helper& helper) {
      for (int attempt = 0; attempt < 2; ++attempt) {
        if (!helper || !helper->ready()) helper = std::make_unique<HashProcess>();
        if (helper->ready())
          if (auto out = helper->run(job)) return *out;
      }
      return compute(job);
    });
    auto result = task->get_future();
    {
      std::lock_guard lk(mu_);
      start();
      jobs_.emplace_back([task](Helper& helper) { (*task)(helper); });
    }
    cv_.notify_one();
    return result.get();
  }

  // At start, while the process is small: a process forked later would share, copy-on-write, every page the server
  // has by then, and each first write to one of them would cost the server a page copy.
  void prestart() {
    std::lock_guard lk(mu_);
    start();
  }

 private:
  // The threads and their processes start once and stay for the process.
  void start() {
    if (started_) return;
    started_ = true;
    for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency() / 2); ++k) {
      auto helper = std::make_shared<std::unique_ptr<HashProcess>>(std::make_unique<HashProcess>());
      std::thread([this, helper] { loop(std::move(*helper)); }).detach();
    }
  }
  void loop(Helper helper) {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    std::unique_lock lk(mu_);
    for (;;) {
      cv_.wait(lk, [this] { return !jobs_.empty(); });
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lk.unlock();
      job(helper);
      lk.lock();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void(Helper&)>> jobs_;
  bool started_ = false;
};

HashWorkers& hashWorkers() {
  static auto* workers = new HashWorkers;  // never destroyed: its threads live as long as the process
  return *workers;
}
}  // namespace

void cryptoInit() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium initialisation failed");
  hashWorkers().prestart();
}

std::string randomBytes(size_t n) {
  std::string out(n, '\0');
  randombytes_buf(out.data(), n);
  return out;
}

std::string toHex(const std::string& bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  out.pop_back();
  return out;
}

std::string randomHex(size_t nbytes) { return toHex(randomBytes(nbytes)); }

std::string newId(const std::string& prefix) { return prefix + "_" + randomHex(8); }

std::string newToken() {
  std::string raw = randomBytes(32);
  std::string out(sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string base64Encode(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

static std::string blake(const std::string& key, const std::string& message) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     key.empty() ? nullptr : reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return toHex(std::string(reinterpret_cast<char*>(out), sizeof out));
}

std::string tokenHash(const std::string& token) { return blake("", token); }

std::string keyedDigest(const std::string& key, const std::string& message) { return blake(key, message); }

namespace {

// The key of a seal: the keyed digest of the token under the secret, apart from the token's stored (unkeyed) hash.
std::string sealKey(const std::string& secret, const std::string& token) {
  std::string key(crypto_secretbox_KEYBYTES, '\0');
  std::string message = "seal|" + token;
  crypto_generichash(reinterpret_cast<unsigned char*>(key.data()), key.size(),
                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  return key;
}

}  // namespace

std::string sealForToken(const std::string& secret, const std::string& token, const std::string& text) {
  std::string key = sealKey(secret, token);
  std::string out = randomBytes(crypto_secretbox_NONCEBYTES);
  out.resize(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size());
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                        text.size(), nonce, reinterpret_cast<const unsigned char*>(key.data()));
  sodium_memzero(key.data(), key.size());
  return toHex(out);
}

std::optional<std::string> openForToken(const std::string& secret, const std::string& token, const std::string& sealed) {
  std::string bytes(sealed.size() / 2, '\0');
  size_t len = 0;
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), sealed.data(), sealed.size(), nullptr,
                     &len, nullptr) != 0 ||
      len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::nullopt;
  std::string key = sealKey(secret, token);
  const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string text(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(text.data()), nonce + crypto_secretbox_NONCEBYTES,
                                      len - crypto_secretbox_NONCEBYTES, nonce,
                                      reinterpret_cast<const unsigned char*>(key.data()));
  sodium_memzero(key.data(), key.size());
  if (rc != 0) return std::nullopt;
  return text;
}

std::string hmacSha256Hex(const std::string& key, const std::string& message) {
  unsigned char out[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  crypto_auth_hmacsha256_final(&st, out);
  return toHex(std::string(reinterpret_cast<char*>(out), sizeof out));
}

bool constantTimeEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string passwordHash(const std::string& password, HashStrength strength) {
  HashJob job;
  job.ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  job.mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (strength == HashStrength::Moderate) {
    job.ops = crypto_pwhash_OPSLIMIT_MODERATE;
    job.mem = crypto_pwhash_MEMLIMIT_MODERATE;
  } else if (strength == HashStrength::Min) {
    job.ops = crypto_pwhash_OPSLIMIT_MIN;
    job.mem = crypto_pwhash_MEMLIMIT_MIN;
  }
  job.password = password;
  std::string out = hashWorkers().run(job);
  if (out.empty()) throw std::runtime_error("password hashing failed");
  return out;
}

bool passwordVerify(const std::string& hash, const std::string& password) {
  gVerifications.fetch_add(1);
  HashJob job;
  job.op = 'V';
  job.password = password;
  job.hash = hash;
  return hashWorkers().run(job) == "1";
}

void passwordVerifyDummy(const std::string& password, HashStrength strength) {
  static std::mutex mu;
  static std::map<HashStrength, std::string> dummies;
  std::string hash;
  {
    std::lock_guard lk(mu);
    auto& d = dummies[strength];
    if (d.empty()) d = passwordHash(randomHex(16), strength);
    hash = d;
  }
  passwordVerify(hash, password);
}

uint64_t passwordVerifications() { return gVerifications.load(); }

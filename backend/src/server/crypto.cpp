#include "server/crypto.hpp"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// A password hash takes a core and tens of megabytes for a good fraction of a second. Hashes run on their own
// threads, at most half the cores of them, at a lower priority: a burst of sign-ins queues there and yields the
// processor to sales and health checks instead of taking the machine from them. The caller waits for its result.
class HashWorkers {
 public:
  template <class F>
  auto run(F work) -> decltype(work()) {
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    {
      std::lock_guard lk(mu_);
      start();
      jobs_.emplace_back([task] { (*task)(); });
    }
    cv_.notify_one();
    return result.get();
  }

 private:
  // The threads start with the first hash and stay for the process.
  void start() {
    if (started_) return;
    started_ = true;
    for (unsigned k = 0; k < std::max(1u, std::thread::hardware_concurrency() / 2); ++k)
      std::thread([this] { loop(); }).detach();
  }
  void loop() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    std::unique_lock lk(mu_);
    for (;;) {
      cv_.wait(lk, [this] { return !jobs_.empty(); });
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lk.unlock();
      job();
      lk.lock();
    }
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
};

HashWorkers& hashWorkers() {
  static auto* workers = new HashWorkers;  // never destroyed: its threads live as long as the process
  return *workers;
}
}  // namespace

void cryptoInit() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium initialisation failed");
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
  unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (strength == HashStrength::Moderate) {
    ops = crypto_pwhash_OPSLIMIT_MODERATE;
    mem = crypto_pwhash_MEMLIMIT_MODERATE;
  } else if (strength == HashStrength::Min) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    mem = crypto_pwhash_MEMLIMIT_MIN;
  }
  return hashWorkers().run([&] {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0)
      throw std::runtime_error("password hashing failed");
    return std::string(out);
  });
}

bool passwordVerify(const std::string& hash, const std::string& password) {
  gVerifications.fetch_add(1);
  return hashWorkers().run(
      [&] { return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0; });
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

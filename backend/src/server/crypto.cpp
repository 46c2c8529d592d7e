#include "server/crypto.hpp"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {
std::atomic<uint64_t> gVerifications{0};

// A password hash takes a core and tens of megabytes for a good fraction of a second. At most half the cores hash at
// once, so a burst of sign-ins queues here instead of taking the whole machine from sales and health checks.
class HashSlots {
 public:
  HashSlots() : free_(std::max(1u, std::thread::hardware_concurrency() / 2)) {}
  void acquire() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [this] { return free_ > 0; });
    --free_;
  }
  void release() {
    {
      std::lock_guard lk(mu_);
      ++free_;
    }
    cv_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  unsigned free_;
};

HashSlots& hashSlots() {
  static HashSlots slots;
  return slots;
}

struct HashSlot {
  HashSlot() { hashSlots().acquire(); }
  ~HashSlot() { hashSlots().release(); }
  HashSlot(const HashSlot&) = delete;
  HashSlot& operator=(const HashSlot&) = delete;
};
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
  char out[crypto_pwhash_STRBYTES];
  HashSlot slot;
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0)
    throw std::runtime_error("password hashing failed");
  return out;
}

bool passwordVerify(const std::string& hash, const std::string& password) {
  gVerifications.fetch_add(1);
  HashSlot slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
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

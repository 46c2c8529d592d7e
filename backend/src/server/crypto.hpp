// libsodium helpers: password hashes, keyed digests, token hashes, HMAC and random identifiers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

enum class HashStrength { Interactive, Moderate, Min };

void cryptoInit();
std::string randomBytes(size_t n);
std::string randomHex(size_t nbytes);
std::string newId(const std::string& prefix);  // prefix + "_" + 16 hex digits
std::string newToken();                        // 32 random bytes, base64url
std::string toHex(const std::string& bytes);
std::string tokenHash(const std::string& token);  // BLAKE2b-256, hex
std::string keyedDigest(const std::string& key, const std::string& message);  // keyed BLAKE2b-256, hex
std::string hmacSha256Hex(const std::string& key, const std::string& message);
bool constantTimeEqual(const std::string& a, const std::string& b);
std::string passwordHash(const std::string& password, HashStrength strength);
bool passwordVerify(const std::string& hash, const std::string& password);
// The same work as passwordVerify against a hash of that strength, for an account that does not exist.
void passwordVerifyDummy(const std::string& password, HashStrength strength);
// How many password checks ran in this process, dummy ones included.
uint64_t passwordVerifications();
std::string base64Encode(const std::string& bytes);
// Seals `text` (XSalsa20-Poly1305) under a key drawn from `token` and `secret`: only a holder of the token opens it,
// and the stored form holds neither the text nor the token.
std::string sealForToken(const std::string& secret, const std::string& token, const std::string& text);
// The text sealed for this token, or nothing when the token or the secret is another or the seal was changed.
std::optional<std::string> openForToken(const std::string& secret, const std::string& token, const std::string& sealed);

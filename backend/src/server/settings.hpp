// Settings: command-line flag, then environment variable, then the documented default.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/crypto.hpp"

enum class LogLevel { Error, Info, Debug };

struct Settings {
  std::string host = "127.0.0.1";
  int port = 8787;
  std::string db = "./data/backend.sqlite3";
  std::string mediaDir;    // empty: <db dir>/media, or a temporary directory for :memory:
  std::string secretFile;  // empty: <db dir>/backend.secret, or a random secret for :memory:
  std::string publicUrl;   // empty: http://<host>:<port>
  int utcOffsetMinutes = 0;
  int64_t accessTtlSeconds = 3600;
  int64_t refreshTtlSeconds = 2592000;
  int64_t maxBody = 1 << 20;
  int64_t maxUpload = 12 << 20;
  HashStrength hashStrength = HashStrength::Interactive;
  std::string seed = "demo";
  std::string workspace = "creperie-du-port";
  std::string seedAdminEmail = "admin@creperie-du-port.test";
  std::string seedAdminPassword = "Admin#2026";
  std::string seedAdminPin = "4321";
  std::string seedStaffEmail = "caisse@creperie-du-port.test";
  std::string seedStaffPassword = "Caisse#2026";
  std::string seedStaffPin = "1234";
  std::string seedOperatorEmail = "operateur@plateforme.test";
  std::string seedOperatorPassword = "Operateur#2026";
  std::string dialCode = "+261";
  std::string mediaApiKey = "local-media";
  std::string manifestFile;
  std::string manifestVersion;
  bool testControl = false;
  LogLevel log = LogLevel::Info;
  int64_t maxAmount = 10'000'000'000;  // Ar: the largest amount a body may carry
  int64_t maxQuantity = 10'000'000;    // the largest stock quantity, in the unit it is given in
};

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

// Throws SettingsError with a one-line message on an unknown flag or an invalid value.
Settings parseSettings(const std::vector<std::string>& args, const EnvLookup& env);
int machineUtcOffsetMinutes();
bool isLoopbackHost(const std::string& host);

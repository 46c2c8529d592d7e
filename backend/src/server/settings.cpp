/*
 * Builds Settings from environment variables and command-line flags through one table of named
 * setters, so each flag and its variable share the same parsing and range checks. All variables
 * are applied first, then the flags in order, a later value replacing an earlier one. The checks
 * that depend on the final result run at the end, defaults included. Any bad input ends in a
 * SettingsError that names the flag.
 */
#include "server/settings.hpp"

#include <ctime>
#include <map>
#include <regex>

namespace {

int64_t parseInt(const std::string& name, const std::string& v, int64_t min, int64_t max) {
  // At most 18 digits keeps the value within int64_t, so stoll cannot overflow; a '+' sign or
  // blanks are refused.
  static const std::regex re(R"(^-?\d{1,18}$)");
  if (!std::regex_match(v, re)) throw SettingsError("invalid value for --" + name + ": " + v);
  int64_t n = std::stoll(v);
  if (n < min || n > max) throw SettingsError("value out of range for --" + name + ": " + v);
  return n;
}

bool parseBool(const std::string& name, const std::string& v) {
  // An empty value counts as true, so --test-control= or an empty BACKEND_TEST_CONTROL turns it
  // on.
  if (v == "1" || v == "true" || v == "yes" || v == "on" || v.empty()) return true;
  if (v == "0" || v == "false" || v == "no" || v == "off") return false;
  throw SettingsError("invalid value for --" + name + ": " + v);
}

std::string envName(const std::string& flag) {
  std::string out = "BACKEND_";
  // "max-body" becomes BACKEND_MAX_BODY.
  for (char c : flag) out += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int machineUtcOffsetMinutes() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is in seconds east of UTC: 10800 gives 180 minutes.
  return static_cast<int>(local.tm_gmtoff / 60);
}

bool isLoopbackHost(const std::string& host) {
  // Any 127.x address counts through its "127." prefix; other names for the same machine do not.
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

Settings parseSettings(const std::vector<std::string>& args, const EnvLookup& env) {
  Settings s;
  // The machine's offset is only the default; --utc-offset or its variable replaces it.
  s.utcOffsetMinutes = machineUtcOffsetMinutes();
  using Apply = std::function<void(const std::string&)>;
  // Each entry maps a flag name, without "--", to a setter that parses and stores it. utc-offset
  // spans -720 to 840 minutes, that is UTC-12 to UTC+14, and max-body spans 1 KiB to 4 GiB.
  const std::map<std::string, Apply> table = {
      {"host", [&](const std::string& v) { s.host = v; }},
      {"port", [&](const std::string& v) { s.port = static_cast<int>(parseInt("port", v, 0, 65535)); }},
      {"db", [&](const std::string& v) { s.db = v; }},
      {"media-dir", [&](const std::string& v) { s.mediaDir = v; }},
      {"secret-file", [&](const std::string& v) { s.secretFile = v; }},
      {"public-url", [&](const std::string& v) { s.publicUrl = v; }},
      {"utc-offset", [&](const std::string& v) { s.utcOffsetMinutes = static_cast<int>(parseInt("utc-offset", v, -720, 840)); }},
      {"access-ttl", [&](const std::string& v) { s.accessTtlSeconds = parseInt("access-ttl", v, 1, 315360000); }},
      {"refresh-ttl", [&](const std::string& v) { s.refreshTtlSeconds = parseInt("refresh-ttl", v, 1, 315360000); }},
      {"max-body", [&](const std::string& v) { s.maxBody = parseInt("max-body", v, 1024, 1LL << 32); }},
      {"max-upload", [&](const std::string& v) { s.maxUpload = parseInt("max-upload", v, 1024, 1LL << 34); }},
      {"hash-strength",
       [&](const std::string& v) {
         if (v == "interactive") s.hashStrength = HashStrength::Interactive;
         else if (v == "moderate") s.hashStrength = HashStrength::Moderate;
         else if (v == "min") s.hashStrength = HashStrength::Min;
         else throw SettingsError("invalid value for --hash-strength: " + v);
       }},
      {"seed",
       [&](const std::string& v) {
         // Only these three names are accepted; the value is kept as text.
         if (v != "demo" && v != "bare" && v != "none") throw SettingsError("invalid value for --seed: " + v);
         s.seed = v;
       }},
      {"workspace", [&](const std::string& v) { s.workspace = v; }},
      {"seed-admin-email", [&](const std::string& v) { s.seedAdminEmail = v; }},
      {"seed-admin-password", [&](const std::string& v) { s.seedAdminPassword = v; }},
      {"seed-admin-pin", [&](const std::string& v) { s.seedAdminPin = v; }},
      {"seed-staff-email", [&](const std::string& v) { s.seedStaffEmail = v; }},
      {"seed-staff-password", [&](const std::string& v) { s.seedStaffPassword = v; }},
      {"seed-staff-pin", [&](const std::string& v) { s.seedStaffPin = v; }},
      {"seed-operator-email", [&](const std::string& v) { s.seedOperatorEmail = v; }},
      {"seed-operator-password", [&](const std::string& v) { s.seedOperatorPassword = v; }},
      {"dial-code", [&](const std::string& v) { s.dialCode = v; }},
      {"media-api-key", [&](const std::string& v) { s.mediaApiKey = v; }},
      {"manifest-file", [&](const std::string& v) { s.manifestFile = v; }},
      {"manifest-version", [&](const std::string& v) { s.manifestVersion = v; }},
      {"test-control", [&](const std::string& v) { s.testControl = parseBool("test-control", v); }},
      {"log",
       [&](const std::string& v) {
         if (v == "error") s.log = LogLevel::Error;
         else if (v == "info") s.log = LogLevel::Info;
         else if (v == "debug") s.log = LogLevel::Debug;
         else throw SettingsError("invalid value for --log: " + v);
       }},
      {"max-amount", [&](const std::string& v) { s.maxAmount = parseInt("max-amount", v, 1, 1'000'000'000'000'000LL); }},
      {"max-quantity", [&](const std::string& v) { s.maxQuantity = parseInt("max-quantity", v, 1, 1'000'000'000'000LL); }},
  };

  // Environment first, then flags over it.
  for (const auto& [name, apply] : table) {
    // Walks the table in name order, which does not matter since each setter writes its own field.
    if (auto v = env(envName(name))) apply(*v);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Every argument must be a flag; its value follows '=' or comes as the next argument.
    if (a.rfind("--", 0) != 0) throw SettingsError("unexpected argument: " + a);
    std::string name = a.substr(2), value;
    bool hasValue = false;
    // "--port=9000" splits into port and 9000; "--public-url=" gives an empty value.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    auto it = table.find(name);
    if (it == table.end()) throw SettingsError("unknown flag: --" + name);
    if (!hasValue) {
      // Only test-control may stand alone as a switch. Any other flag without '=' takes the next
      // argument, even one starting with "--".
      if (name == "test-control") {
        value = "true";
      } else {
        if (i + 1 >= args.size()) throw SettingsError("missing value for --" + name);
        value = args[++i];
      }
    }
    it->second(value);
  }
  // Checked after both sources, so neither a variable nor a flag can turn on test control on a
  // non-loopback host.
  if (s.testControl && !isLoopbackHost(s.host))
    throw SettingsError("--test-control is only allowed on a loopback host");
  // Also checked on the default: "+261" passes, while "261" and "+12345" fail.
  if (!std::regex_match(s.dialCode, std::regex(R"(^\+\d{1,4}$)")))
    throw SettingsError("invalid value for --dial-code: " + s.dialCode);
  return s;
}

/*
 * Turns Settings into a running backend and takes it down again. The constructor sets up crypto
 * and the number limits. start then prepares the folders, locks the data folder of a file
 * database, loads or creates the 32-byte secret, opens the pool, migrates and seeds a fresh
 * database, mounts the route tables and starts the HTTP server. The folders come before the secret
 * because the secret file sits next to the database, and the secret comes before seeding because
 * reseed is given it. stop undoes this in reverse order, and fingerprint reads the database and
 * the media folder.
 */
#include "app.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "domains/domains.hpp"
#include "domains/test_hooks.hpp"
#include "server/body.hpp"
#include "server/crypto.hpp"
#include "server/test_control.hpp"
#include "store/schema.hpp"
#include "store/seed.hpp"

namespace fs = std::filesystem;

App::App(Settings s) : svc_(std::move(s)) {
  cryptoInit();
  // The settings hold these limits as another type, so each is cast to double before being passed
  // on.
  setNumberLimits({static_cast<double>(svc_.settings.maxAmount), static_cast<double>(svc_.settings.maxQuantity)});
}

// stop does nothing when the server is already gone, so an App that was stopped by hand is torn
// down twice without harm.
App::~App() { stop(); }

// The secret comes from the first source that applies. With no secretFile, an in-memory database
// gets fresh random bytes that are never saved. Otherwise the file is backend.secret beside the
// database, so "data/till.db" gives "data/backend.secret" and "till.db" gives "backend.secret" in
// the working folder. An existing file is read, and a missing one is created with new random
// bytes.
void App::loadSecret() {
  const Settings& s = svc_.settings;
  std::string file = s.secretFile;
  if (file.empty()) {
    if (s.db == ":memory:") {
      svc_.secret = randomBytes(32);
      return;
    }
    file = (fs::path(s.db).parent_path() / "backend.secret").string();
  }
  if (fs::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A short file is refused rather than padded; bytes past the first 32 are ignored.
    if (data.size() < 32) throw std::runtime_error("secret file is too short: " + file);
    svc_.secret = data.substr(0, 32);
    return;
  }
  auto parent = fs::path(file).parent_path();
  if (!parent.empty()) fs::create_directories(parent);
  svc_.secret = randomBytes(32);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(svc_.secret.data(), static_cast<std::streamsize>(svc_.secret.size()));
    if (!out) throw std::runtime_error("cannot write secret file: " + file);
  }
  ::chmod(file.c_str(), 0600);
}

// The media folder is the explicit setting when given. For an in-memory database it is a new
// temporary folder that this App owns and deletes in stop. Otherwise it is "media" beside the
// database.
void App::prepareFolders() {
  const Settings& s = svc_.settings;
  if (s.db != ":memory:") {
    auto parent = fs::path(s.db).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
  }
  if (!s.mediaDir.empty()) {
    svc_.mediaDir = s.mediaDir;
  } else if (s.db == ":memory:") {
    // mkdtemp replaces the XXXXXX in place, which is why it is handed the string's writable
    // buffer.
    std::string tmpl = (fs::temp_directory_path() / "till-media-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a media directory");
    svc_.mediaDir = tmpl;
    ownsMediaDir_ = true;
  } else {
    svc_.mediaDir = (fs::path(s.db).parent_path() / "media").string();
  }
  fs::create_directories(svc_.mediaDir);
}

// A second call while running returns at once.
void App::start() {
  if (server_) return;
  const Settings& s = svc_.settings;
  prepareFolders();
  // Only a file database takes the lock, on its folder. It is held until stop resets it.
  if (s.db != ":memory:") lock_ = std::make_unique<DataLock>(fs::path(s.db).parent_path().string());
  loadSecret();

  pool_ = std::make_unique<DbPool>(s.db, s.log == LogLevel::Debug);
  {
    auto lease = pool_->write();
    Db& db = lease.db();
    // The version is read before migrate runs, so the check reflects the database as it was
    // opened.
    bool fresh = db.scalar("PRAGMA user_version") == 0;
    migrate(db);
    if (fresh) {
      // If reseed throws, commit is never reached and the seed is not kept.
      Tx tx(db, true);
      reseed(db, s, svc_.secret, s.seed, svc_.clock.now());
      tx.commit();
    }
  }

  server_ = std::make_unique<HttpServer>(svc_, *pool_);
  server_->mount("/api", allRoutes(), MountOptions{s.maxBody, true, true});
  server_->mount("/media", mediaRoutes(), MountOptions{0, false, false});
  server_->mount("/downloads", downloadRoutes(), MountOptions{s.maxBody, true, false});
  // The test routes are mounted only when testControl is set, as one table combining both sources.
  if (s.testControl) {
    auto routes = testControlRoutes();
    for (auto& r : testHookRoutes()) routes.push_back(r);
    server_->mount("/__test", routes, MountOptions{s.maxBody, true, false});
  }
  server_->start();
  // port() returns this copy, taken from the server once it has started.
  svc_.port = server_->port();
}

// The server goes first so that no handler is left using the pool, and then the pool goes before
// the lock is released. Removal errors are swallowed through the error_code.
void App::stop() {
  if (server_) {
    server_->stop();
    server_.reset();
  }
  pool_.reset();
  lock_.reset();
  if (ownsMediaDir_ && !svc_.mediaDir.empty()) {
    std::error_code ec;
    fs::remove_all(svc_.mediaDir, ec);
    ownsMediaDir_ = false;
  }
}

std::string App::fingerprint() {
  auto lease = pool_->write();
  std::string fp = lease.db().fingerprint();
  const std::string& dir = svc_.mediaDir;
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir).string());
  std::sort(files.begin(), files.end());
  for (auto& f : files) fp += "|" + f;
  return fp;
}

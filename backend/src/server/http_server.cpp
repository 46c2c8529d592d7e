#include "server/http_server.hpp"

#include <malloc.h>

#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

#include "server/auth_middleware.hpp"
#include "server/body.hpp"
#include "server/context.hpp"
#include "server/messages.hpp"

static const char* kJsonType = "application/json; charset=utf-8";
// Handlers run at once, each on a thread of its own (their database work and a sign-in's wait for its hash block);
// past it a request read whole waits for the first free one. Connections waiting between requests hold none.
static constexpr size_t kWorkers = 64;
// Threads that carry the sockets.
static constexpr size_t kIoThreads = 2;

HttpServer::HttpServer(Services& services, DbPool& pool) : svc_(services), pool_(pool) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::mount(const std::string& prefix, const std::vector<RouteSpec>& routes, MountOptions options) {
  auto m = std::make_unique<Mount>();
  m->prefix = prefix;
  m->router.add(routes);
  m->options = options;
  mounts_.push_back(std::move(m));
}

// The route table's limit, else the largest a route takes (an upload); outside every table, the JSON routes' limit.
uint64_t HttpServer::bodyLimit(const std::string& path) const {
  const Mount* mount = mountOf(path);
  if (!mount) return static_cast<uint64_t>(svc_.settings.maxBody);
  if (mount->options.maxBody > 0) return static_cast<uint64_t>(mount->options.maxBody);
  return static_cast<uint64_t>(svc_.settings.maxUpload + (1 << 20));
}

const HttpServer::Mount* HttpServer::mountOf(const std::string& path) const {
  const Mount* mount = nullptr;
  for (const auto& mt : mounts_)
    if (path == mt->prefix || path.rfind(mt->prefix + "/", 0) == 0) mount = mt.get();
  return mount;
}

const Router* HttpServer::router(const std::string& prefix) const {
  for (const auto& m : mounts_)
    if (m->prefix == prefix) return &m->router;
  return nullptr;
}

void HttpServer::log(const std::string& line) {
  std::lock_guard lk(logMu_);
  std::cerr << (line + "\n");  // one write, never split by another thread's line
}

static std::optional<Method> methodOf(const std::string& name) {
  if (name == "GET") return Method::Get;
  if (name == "POST") return Method::Post;
  if (name == "PUT") return Method::Put;
  if (name == "PATCH") return Method::Patch;
  if (name == "DELETE") return Method::Delete;
  return std::nullopt;
}

void HttpServer::handle(Request& req, Answer& res) {
  auto t0 = std::chrono::steady_clock::now();
  const std::string& path = req.path;
  auto m = methodOf(req.method);
  const Mount* mount = mountOf(path);
  if (mount && m) {
    serve(*mount, *m, path.substr(mount->prefix.size()), req, res);
  } else {
    res.status = m ? 404 : 405;
    res.contentType = kJsonType;
    res.body = errorBody(m ? msg::kUnknownRoute : msg::kMethodNotAllowed);
  }
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  if (svc_.settings.log != LogLevel::Error || res.status >= 500)
  {
    std::ostringstream line;
    line << req.method << ' ' << path << ' ' << res.status << ' ' << (us / 1000.0) << "ms";
    log(line.str());
  }
}

// A body in any Content-Encoding but the identity. It is never inflated: a few hundred KiB of gzip make gigabytes. It
// was read as it was sent, within the size limits, and is refused whole (a compressed form is not taken apart either).
static bool compressedBody(const Request& req) {
  auto [from, to] = req.headers.equal_range("Content-Encoding");
  for (auto it = from; it != to; ++it) {
    std::string coding = lower(trim(it->second));
    if (!coding.empty() && coding != "identity") return true;
  }
  return false;
}

// A body is JSON when it says so (application/json, any parameters) or says nothing.
static bool isJsonType(const std::string& contentType) {
  std::string type = lower(trim(contentType.substr(0, contentType.find(';'))));
  return type.empty() || type == "application/json";
}

static Json parseBody(const std::string& body) {
  if (body.empty()) return Json::object();
  Json j;
  try {
    j = Json::parse(body);
  } catch (const std::exception&) {
    bad(msg::kInvalidJson);
  }
  if (!j.is_object()) bad(msg::kBodyNotObject);
  return j;
}

// The refusal a test fault stands for: its status (500 when none) and its text (the internal one when none).
[[noreturn]] static void raiseFault(const FaultRule& f) {
  throw ApiError(f.status > 0 ? f.status : 500, f.error.empty() ? msg::kInternal : f.error);
}

// Answers from this size on leave in ASCII (see asciiJson): a month of orders is megabytes of JSON. They are not
// compressed: the server answers on the loopback only, where packing costs more time than the bytes it saves.
static constexpr size_t kAsciiFrom = 64 * 1024;

// A payload that leaves piece by piece (Ctx::streamedPayload), in its envelope, with the request's connection and read
// transaction held until the last piece is written or the caller goes.
struct HttpServer::Streamed {
  std::unique_ptr<DbPool::Lease> lease;
  std::unique_ptr<Tx> tx;  // after the lease: ended before the connection goes back
  std::function<bool(std::string&)> next;
  Env env;
  bool started = false;

  void release() {
    tx.reset();
    lease.reset();
  }
};

bool HttpServer::writePiece(Streamed& s, std::string& piece) {
  try {
    if (!s.started) piece = envelopeStart(s.env);
    s.started = true;
    bool more = s.next(piece);
    if (!more) {
      piece += envelopeEnd(s.env);
      s.release();
    }
    return more;
  } catch (const std::exception& e) {
    // The status is gone already: the connection closes on a cut answer, which the caller cannot take for a whole one.
    log(std::string("internal error while streaming: ") + e.what());
    s.release();
    throw;
  }
}

void HttpServer::serve(const Mount& mount, Method m, const std::string& path, Request& req, Answer& res) {
  int status = 200;
  std::string out;
  const char* type = kJsonType;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<RawAnswer> raw;
  std::optional<std::string> dumped;
  std::shared_ptr<Streamed> streamed;
  bool inAscii = false;  // a dumped payload is written in ASCII already
  const char* diskFullText = msg::kDiskFull;
  try {
    const MountOptions& opt = mount.options;
    if (compressedBody(req)) throw ApiError(415, msg::kCompressedBody);
    // A form's parts, for the routes that take one.
    if (!opt.jsonBody && req.is_multipart_form_data()) {
      auto parts = parseMultipart(req.get_header_value("Content-Type"), req.body);
      if (!parts) bad(msg::kBadForm);
      req.files = std::move(*parts);
      req.body = std::string();
    }
    if (opt.maxBody > 0 && static_cast<int64_t>(req.body.size()) > opt.maxBody) tooLarge();
    auto segs = splitPath(path);
    Router::Match match;
    int rc = mount.router.match(m, segs, match);
    if (rc == 404) throw ApiError(404, msg::kUnknownRoute);
    if (rc == 405) throw ApiError(405, msg::kMethodNotAllowed);
    const RouteSpec& route = *match.spec;
    if (route.diskFull) diskFullText = route.diskFull;
    const std::string mname = methodName(m);
    bool faults = opt.faults && svc_.settings.testControl;

    std::optional<FaultRule> after;
    if (faults) {
      if (auto f = svc_.faults.take(mname, route.pattern, "before")) {
        if (f->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f->delayMs));
        if (f->status > 0) raiseFault(*f);
      }
    }

    Json payload;
    {
      bool write = m != Method::Get;
      auto lease = std::make_unique<DbPool::Lease>(pool_, write);
      Db& db = lease->db();
      auto tx = std::make_unique<Tx>(db, write);
      int64_t changes = db.totalChanges();
      Ctx c(svc_, db, req, route);
      c.unlockedHook = [&](const std::function<void()>& work) {
        if (db.totalChanges() != changes) throw std::logic_error("work outside the database lock after a write");
        tx->suspend();
        lease->unlock();
        try {
          work();
        } catch (...) {
          lease->relock();
          tx->resume();
          throw;
        }
        lease->relock();
        tx->resume();
      };
      c.params = std::move(match.params);
      c.now = svc_.clock.now();
      c.clientAddr = req.remote_addr;
      try {
        c.principal = authenticate(db, req.get_header_value("Authorization"), route.access, c.now);
        if (opt.jsonBody && (m == Method::Post || m == Method::Put || m == Method::Patch)) {
          // A multipart form leaves req.body empty (its parts are in req.files): it is a body all the same.
          bool hasBody = !req.body.empty() || req.is_multipart_form_data();
          if (hasBody && !isJsonType(req.get_header_value("Content-Type"))) throw ApiError(415, msg::kJsonExpected);
          c.json = parseBody(req.body);
        }
        payload = route.handler(c);
        // In memory, the one connection would be held from every other request while the caller reads: the pieces
        // are joined here instead.
        if (c.streamedPayload && (write || pool_.isMemory())) {
          std::string text;
          while (c.streamedPayload(text)) {
          }
          c.dumpedPayload = std::move(text);
          c.streamedPayload = nullptr;
        }
        if (faults) {
          if (auto f = svc_.faults.take(mname, route.pattern, "beforeCommit")) raiseFault(*f);
          after = svc_.faults.take(mname, route.pattern, "afterCommit");
        }
        // A streamed read keeps its transaction (it writes nothing) for the pieces still to come.
        if (!c.streamedPayload) tx->commit();
      } catch (...) {
        for (auto& fn : c.onRollback) fn();
        throw;
      }
      for (auto& fn : c.afterCommit) fn();
      headers = std::move(c.replyHeaders);
      raw = std::move(c.raw);
      dumped = std::move(c.dumpedPayload);
      if (c.streamedPayload)
        streamed = std::make_shared<Streamed>(Streamed{std::move(lease), std::move(tx), std::move(c.streamedPayload), route.env});
    }
    if (after) raiseFault(*after);
    if (streamed) {
      // nothing to write now
    } else if (raw) {
      out = std::move(raw->bytes);
    } else if (dumped) {
      out = wrapDumped(route.env, std::move(*dumped));
      inAscii = true;
    } else {
      out = dumpJson(wrap(route.env, std::move(payload)));
    }
  } catch (const ApiError& e) {
    status = e.status;
    out = errorBody(e.message);
    raw.reset();
    streamed.reset();
  } catch (const DiskFullError& e) {
    log(std::string("disk full: ") + e.what());
    status = 507;
    out = errorBody(diskFullText);
    raw.reset();
    streamed.reset();
  } catch (const std::exception& e) {
    log(std::string("internal error: ") + e.what());
    status = 500;
    out = errorBody(msg::kInternal);
    raw.reset();
    streamed.reset();
  }
  res.status = status;
  for (auto& [k, v] : headers)
    if (lower(k) != "content-type") res.headers.emplace_back(std::move(k), std::move(v));
  if (streamed) {
    res.contentType = type;
    res.next = [this, streamed](std::string& piece) { return writePiece(*streamed, piece); };
    return;
  }
  if (raw && !raw->file.empty()) {
    res.contentType = raw->contentType;
    res.file = std::move(raw->file);
    return;
  }
  // The same values, read much faster by the page.
  if (!raw && !inAscii && out.size() >= kAsciiFrom) out = asciiJson(std::move(out));
  // The body is handed over, not copied: a list answer is megabytes.
  res.contentType = raw ? raw->contentType : std::string(type);
  res.body = std::move(out);
}

void HttpServer::start() {
  if (io_) return;
  // Each worker thread allocates and frees a request's rows and answer from its own malloc arena. With the
  // defaults, every request end hands the top of the arena back to the system (madvise, then page faults and
  // TLB flushes on every core for the next one): a few MiB stay with each arena instead. A large block (a big
  // order list) still comes from mmap and goes back as soon as it is freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
  // Bodies are bounded as they are read, whatever their framing, by the limit of their path; a connection between
  // requests holds no worker, and a head or a body that does not arrive within its bound closes its connection.
  io_ = std::make_unique<HttpIo>([this](Request& req, Answer& res) { handle(req, res); },
                                 [this](const std::string& path) { return bodyLimit(path); }, kWorkers);
  const Settings& s = svc_.settings;
  try {
    port_ = io_->listen(s.host, s.port);
  } catch (...) {
    io_.reset();
    throw;
  }
  io_->start(kIoThreads);
}

void HttpServer::stop() {
  if (io_) {
    io_->stop();
    io_.reset();
  }
}

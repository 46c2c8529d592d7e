#include "server/http_io.hpp"

#include <boost/asio.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/optional.hpp>

#include <atomic>
#include <cctype>
#include <thread>

#include "server/messages.hpp"
#include "server/reply.hpp"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using beast::error_code;

namespace {

constexpr auto kTok = net::as_tuple(net::use_awaitable);
const char* kJsonType = "application/json; charset=utf-8";

// A refusal written before the request reaches a route: its status, its text, and the connection closes after it.
struct Refusal {
  int status = 0;
  const char* text = nullptr;
};

// The client went, or was silent past its bound: the connection closes without an answer.
bool gone(const error_code& ec) {
  return ec == beast::error::timeout || ec == http::error::end_of_stream || ec == http::error::partial_message ||
         ec == net::error::eof || ec == net::error::connection_reset || ec == net::error::operation_aborted ||
         ec == net::error::broken_pipe || ec == net::error::bad_descriptor;
}

// What a version the parser refused stands for, from the request line at the start of `read`: a version it does not
// speak (505), a line that does not end with CRLF, or no version at all.
Refusal versionRefusal(std::string_view read) {
  std::string_view line = read.substr(0, read.find('\n'));
  bool crlf = !line.empty() && line.back() == '\r';
  if (crlf) line.remove_suffix(1);
  std::string_view v = line.substr(line.rfind(' ') + 1);
  bool wellFormed = v.size() == 8 && v.substr(0, 5) == "HTTP/" && std::isdigit(static_cast<unsigned char>(v[5])) &&
                    v[6] == '.' && std::isdigit(static_cast<unsigned char>(v[7]));
  if (!wellFormed) return {400, msg::kBadVersion};
  if (!crlf) return {400, msg::kMalformedRequest};
  return {505, msg::kVersionNotSupported};
}

// What a parse error of the head or the body refuses; `read`: the bytes read and not yet parsed.
Refusal refusalOf(const error_code& ec, std::string_view read) {
  if (ec == http::error::bad_version) return versionRefusal(read);
  if (ec == http::error::header_limit) return {431, msg::kHeadTooLarge};
  if (ec == http::error::body_limit) return {413, msg::kTooLarge};
  if (ec == http::error::bad_content_length || ec == http::error::multiple_content_length ||
      ec == http::error::bad_transfer_encoding || ec == http::error::bad_chunk ||
      ec == http::error::bad_chunk_extension)
    return {400, msg::kBadFraming};
  return {400, msg::kMalformedRequest};
}

using Head = http::request_parser<http::string_body>;

// The framing a head declares, checked before any of its body is read: a refusal, or none.
Refusal checkHead(const Head& parser, uint64_t limit) {
  const auto& h = parser.get();
  // One Host, and an HTTP/1.1 request must have it.
  size_t hosts = h.count(http::field::host);
  if (hosts > 1 || (hosts == 0 && h.version() >= 11)) return {400, msg::kHostRequired};
  // The only transfer coding read is chunked, alone: with another one the body's end could be read two ways.
  if (h.count(http::field::transfer_encoding) > 0) {
    size_t codings = 0;
    bool chunked = false;
    auto [from, to] = h.equal_range(http::field::transfer_encoding);
    for (auto f = from; f != to; ++f)
      for (auto coding : http::token_list{f->value()}) {
        ++codings;
        chunked = beast::iequals(coding, "chunked");
      }
    if (codings != 1 || !chunked) return {400, msg::kBadFraming};
  }
  auto length = parser.content_length();
  auto method = h.method();
  if (!length && !parser.chunked() &&
      (method == http::verb::post || method == http::verb::put || method == http::verb::patch))
    return {411, msg::kLengthRequired};
  if (length && *length > limit) return {413, msg::kTooLarge};
  return {};
}

// The target in origin form: an absolute form ("http://host/path") loses its scheme and authority.
std::string originForm(std::string_view target) {
  auto scheme = target.find("://");
  if (scheme != std::string_view::npos && target.substr(0, 1) != "/") {
    auto path = target.find('/', scheme + 3);
    auto query = target.find('?', scheme + 3);
    if (path == std::string_view::npos || (query != std::string_view::npos && query < path))
      return "/" + std::string(query == std::string_view::npos ? "" : target.substr(query));
    return std::string(target.substr(path));
  }
  return std::string(target);
}

template <class Message>
void corsAndHeaders(Message& res, const Answer& a) {
  res.set(http::field::access_control_allow_origin, "*");
  for (const auto& [k, v] : a.headers) res.set(k, v);
  if (!a.contentType.empty()) res.set(http::field::content_type, a.contentType);
}

}  // namespace

struct HttpIo::State {
  Handle handle;
  LimitFor limitFor;
  WireBounds bounds;
  net::io_context ioc;
  net::thread_pool workers;
  tcp::acceptor acceptor{ioc};
  std::vector<std::thread> threads;
  std::atomic<bool> stopping{false};

  State(Handle h, LimitFor l, size_t n, WireBounds b)
      : handle(std::move(h)), limitFor(std::move(l)), bounds(b), ioc(), workers(n) {}

  // Runs `work` on a worker; the connection resumes on its own executor once it is done.
  template <class F>
  net::awaitable<void> onWorker(F&& work) {
    co_await net::co_spawn(
        workers, [&]() -> net::awaitable<void> {
          work();
          co_return;
        },
        net::use_awaitable);
  }

  // Writes a whole message, with no silence past the bound between two writes.
  template <class Serializer>
  net::awaitable<bool> writeAll(beast::tcp_stream& stream, Serializer& sr) {
    while (!sr.is_done()) {
      stream.expires_after(bounds.silence);
      auto [ec, n] = co_await http::async_write_some(stream, sr, kTok);
      if (ec) co_return false;
    }
    co_return true;
  }

  net::awaitable<bool> writeBytes(beast::tcp_stream& stream, const auto& buffers) {
    stream.expires_after(bounds.silence);
    auto [ec, n] = co_await net::async_write(stream, buffers, kTok);
    co_return !ec;
  }

  // The client's last bytes are read and dropped for a moment before the connection closes, so that it reads what was
  // written instead of a reset.
  net::awaitable<void> closeGently(beast::tcp_stream& stream) {
    error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) co_return;
    stream.expires_after(bounds.linger);
    char drop[4096];
    for (;;) {
      auto [rec, n] = co_await stream.async_read_some(net::buffer(drop), kTok);
      if (rec) break;
    }
    stream.socket().close(ec);
  }

  net::awaitable<void> refuse(beast::tcp_stream& stream, Refusal r) {
    http::response<http::string_body> res{static_cast<http::status>(r.status), 11};
    res.set(http::field::access_control_allow_origin, "*");
    res.set(http::field::content_type, kJsonType);
    res.keep_alive(false);
    res.body() = errorBody(r.text);
    res.prepare_payload();
    http::response_serializer<http::string_body> sr{res};
    if (co_await writeAll(stream, sr)) co_await closeGently(stream);
  }

  net::awaitable<bool> answer(beast::tcp_stream& stream, Answer& a, unsigned version, bool& keepAlive, bool headOnly);
  net::awaitable<void> session(tcp::socket socket);
  net::awaitable<void> accept();
};

net::awaitable<bool> HttpIo::State::answer(beast::tcp_stream& stream, Answer& a, unsigned version, bool& keepAlive,
                                           bool headOnly) {
  auto status = static_cast<http::status>(a.status);
  if (!a.file.empty()) {
    http::response<http::file_body> res{status, version};
    error_code ec;
    res.body().open(a.file.c_str(), beast::file_mode::scan, ec);
    if (!ec) {
      corsAndHeaders(res, a);
      res.keep_alive(keepAlive);
      res.prepare_payload();
      if (headOnly) {
        http::response<http::empty_body> head{res.base()};
        http::response_serializer<http::empty_body> sr{head};
        co_return co_await writeAll(stream, sr);
      }
      // Read from disk a piece at a time as the socket takes it: a reader that stops holds one piece, and its
      // connection closes at the silence bound.
      http::response_serializer<http::file_body> sr{res};
      co_return co_await writeAll(stream, sr);
    }
    a = Answer{500, kJsonType, {}, errorBody(msg::kInternal), {}, {}};
  }
  if (a.next && headOnly) {
    // The pieces joined, for their length alone.
    std::string whole;
    co_await onWorker([&] {
      try {
        while (a.next(whole)) {
        }
      } catch (const std::exception&) {
        whole.clear();
        a.status = 500;
      }
    });
    a.next = nullptr;
    a.body = std::move(whole);
  }
  if (a.next) {
    // Pieces as they are made: chunked for HTTP/1.1; an HTTP/1.0 client, which cannot read chunks, reads to the
    // connection's end.
    http::response<http::empty_body> res{status, version};
    corsAndHeaders(res, a);
    if (version >= 11) res.chunked(true);
    else keepAlive = false;
    res.keep_alive(keepAlive);
    http::response_serializer<http::empty_body> sr{res};
    stream.expires_after(bounds.silence);
    auto [hec, hn] = co_await http::async_write_header(stream, sr, kTok);
    if (hec) co_return false;
    for (bool more = true; more;) {
      std::string piece;
      bool failed = false;
      co_await onWorker([&] {
        try {
          more = a.next(piece);
        } catch (const std::exception&) {
          failed = true;
        }
      });
      if (failed) co_return false;
      if (piece.empty()) continue;
      bool ok = version >= 11 ? co_await writeBytes(stream, http::make_chunk(net::buffer(piece)))
                              : co_await writeBytes(stream, net::buffer(piece));
      if (!ok) co_return false;
    }
    if (version >= 11 && !co_await writeBytes(stream, http::make_chunk_last())) co_return false;
    co_return true;
  }
  if (headOnly) {
    http::response<http::empty_body> res{status, version};
    corsAndHeaders(res, a);
    res.keep_alive(keepAlive);
    res.content_length(a.body.size());
    http::response_serializer<http::empty_body> sr{res};
    co_return co_await writeAll(stream, sr);
  }
  http::response<http::string_body> res{status, version, std::move(a.body)};
  corsAndHeaders(res, a);
  res.keep_alive(keepAlive);
  res.prepare_payload();
  http::response_serializer<http::string_body> sr{res};
  co_return co_await writeAll(stream, sr);
}

net::awaitable<void> HttpIo::State::session(tcp::socket socket) {
  error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  auto peer = socket.remote_endpoint(ec);
  std::string remote = ec ? std::string() : peer.address().to_string();
  beast::tcp_stream stream(std::move(socket));
  // What was read and not yet parsed: a head (at most headMax), what came after it, or a chunk's size line. Bounded, so
  // that a line that never ends is refused once it fills the buffer instead of growing it for as long as it comes.
  beast::flat_buffer buffer(bounds.headMax + 64 * 1024);
  while (!stopping) {
    // Idle: the next request's first byte, within its bound.
    if (buffer.size() == 0) {
      stream.expires_after(bounds.idle);
      auto [rec, n] = co_await stream.async_read_some(buffer.prepare(4096), kTok);
      if (rec) co_return;
      buffer.commit(n);
    }
    Head parser;
    parser.header_limit(static_cast<std::uint32_t>(bounds.headMax));
    parser.body_limit(boost::none);  // the route's limit is set once the path is known
    stream.expires_after(bounds.head);
    {
      auto [hec, n] = co_await http::async_read_header(stream, buffer, parser, kTok);
      if (hec) {
        if (!gone(hec)) {
          auto read = buffer.data();
          co_await refuse(stream, refusalOf(hec, {static_cast<const char*>(read.data()), read.size()}));
        }
        co_return;
      }
    }
    const auto& h = parser.get();
    std::string target = originForm(h.target());
    if (target.empty() || (target[0] != '/' && !(target == "*" && h.method() == http::verb::options))) {
      co_await refuse(stream, {400, msg::kBadPath});
      co_return;
    }
    auto query = target.find('?');
    std::string path = target.substr(0, query);
    uint64_t limit = limitFor(path);
    if (Refusal r = checkHead(parser, limit); r.status) {
      co_await refuse(stream, r);
      co_return;
    }
    // The parser reads HTTP/1.0 and 1.1 only (another version is answered 505).
    unsigned version = h.version();
    bool keepAlive = parser.keep_alive();
    if (!parser.is_done()) {
      if (version >= 11 && beast::iequals(h[http::field::expect], "100-continue")) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!co_await writeBytes(stream, net::buffer(kContinue))) co_return;
      }
      parser.body_limit(limit);
      auto deadline = std::chrono::steady_clock::now() + bounds.body;
      while (!parser.is_done()) {
        stream.expires_at(std::min(std::chrono::steady_clock::now() + bounds.silence, deadline));
        auto [bec, n] = co_await http::async_read_some(stream, buffer, parser, kTok);
        if (bec) {
          if (!gone(bec))
            co_await refuse(stream, bec == http::error::buffer_overflow ? Refusal{400, msg::kBadFraming} : refusalOf(bec, {}));
          co_return;
        }
      }
    }
    Answer a;
    bool headOnly = h.method() == http::verb::head;
    if (h.method() == http::verb::options) {
      a.status = 204;
      a.headers = {{"Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE"},
                   {"Access-Control-Allow-Headers", "Authorization, Content-Type, Accept, Idempotency-Key"},
                   {"Access-Control-Max-Age", "600"}};
    } else {
      Request req;
      req.method = headOnly ? "GET" : std::string(h.method_string());
      req.target = std::move(target);
      req.path = std::move(path);
      if (query != std::string::npos) req.params = parseQuery(std::string_view(req.target).substr(query + 1));
      req.remote_addr = remote;
      for (const auto& f : h) req.headers.emplace(std::string(f.name_string()), std::string(f.value()));
      req.body = std::move(parser.get().body());
      co_await onWorker([&] { handle(req, a); });
    }
    if (!co_await answer(stream, a, version, keepAlive, headOnly)) co_return;
    if (!keepAlive) {
      co_await closeGently(stream);
      co_return;
    }
  }
}

net::awaitable<void> HttpIo::State::accept() {
  while (!stopping) {
    auto [ec, socket] = co_await acceptor.async_accept(net::make_strand(ioc), kTok);
    if (ec) {
      if (ec == net::error::operation_aborted || stopping) co_return;
      // Out of descriptors, most likely: wait a moment rather than spin.
      net::steady_timer pause(ioc, std::chrono::milliseconds(50));
      co_await pause.async_wait(kTok);
      continue;
    }
    auto executor = socket.get_executor();
    net::co_spawn(executor, session(std::move(socket)), net::detached);
  }
}

HttpIo::HttpIo(Handle handle, LimitFor limitFor, size_t workers, WireBounds bounds)
    : s_(std::make_unique<State>(std::move(handle), std::move(limitFor), workers, bounds)) {}

HttpIo::~HttpIo() { stop(); }

int HttpIo::listen(const std::string& host, int port) {
  error_code ec;
  tcp::resolver resolver(s_->ioc);
  auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  tcp::endpoint at = found.begin()->endpoint();
  auto& acc = s_->acceptor;
  acc.open(at.protocol(), ec);
  // A socket left in TIME_WAIT does not block a restart; never SO_REUSEPORT, which would let a second back-end share
  // the port and split the requests between two databases.
  if (!ec) acc.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acc.bind(at, ec);
  if (!ec) acc.listen(1024, ec);
  if (ec) {
    if (port == 0) throw std::runtime_error("cannot bind " + host);
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) +
                             ": the port is taken (another till-backend?) or the address is not available");
  }
  return acc.local_endpoint().port();
}

void HttpIo::start(size_t ioThreads) {
  net::co_spawn(s_->ioc, s_->accept(), net::detached);
  for (size_t k = 0; k < ioThreads; ++k) s_->threads.emplace_back([this] { s_->ioc.run(); });
}

void HttpIo::stop() {
  if (!s_ || s_->stopping.exchange(true)) return;
  net::post(s_->ioc, [this] {
    error_code ec;
    s_->acceptor.close(ec);
  });
  s_->ioc.stop();
  for (auto& t : s_->threads)
    if (t.joinable()) t.join();
  // The handlers in flight end before their connections (and what their answers hold) are destroyed.
  s_->workers.join();
  s_.reset();
}

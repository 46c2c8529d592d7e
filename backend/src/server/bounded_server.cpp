#include "server/bounded_server.hpp"

#include "server/framing.hpp"
#include "server/messages.hpp"

namespace {

// The size of the pieces a chunked body is kept in until it is handed on.
constexpr size_t kBodyPiece = 256 * 1024, kPieceSlack = 4096;

// Accepted sockets go straight to the connections' reader, on the listening thread: it only registers them.
struct Handover : httplib::TaskQueue {
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

}  // namespace

BoundedServer::BoundedServer(size_t workers, ConnectionBounds bounds, LimitFor limitFor)
    : limitFor_(std::move(limitFor)),
      connections_(workers, bounds, [this](std::shared_ptr<Connection> c) { serve(std::move(c)); },
                   refusalAnswer(431, msg::kHeadTooLarge)) {
  new_task_queue = [] { return new Handover(); };
}

BoundedServer::~BoundedServer() { connections_.stop(); }

bool BoundedServer::process_and_close_socket(socket_t sock) {
  connections_.add(sock);
  return true;
}

void BoundedServer::serve(std::shared_ptr<Connection> c) {
  try {
    serveRequests(*c, c);
  } catch (const std::exception&) {
    // The connection closes as it goes: its state is not known.
  }
}

// Serves the requests whose heads are in c.pending, one after the other in the order they came. `own` is handed back
// to the connections when it should stay open; left as it is, the connection closes.
void BoundedServer::serveRequests(Connection& c, std::shared_ptr<Connection>& own) {
  using std::chrono::steady_clock;
  const ConnectionBounds& bounds = connections_.bounds();
  ConnectionStream strm(c, bounds, connections_.stopping());
  auto refuse = [&](int status, const char* text) {
    if (strm.writeAll(refusalAnswer(status, text))) connections_.linger(std::move(own));
  };
  for (;;) {
    if (connections_.stopping()) return;
    size_t headLen = headLength(c.pending).value_or(0);
    if (headLen == 0) return;
    std::string head = c.pending.substr(0, headLen);
    c.pending.erase(0, headLen);
    Framing f = readFraming(head, limitFor_);
    auto deadline = steady_clock::now() + bounds.body;
    strm.setDeadline(deadline);
    if (f.refusal) return refuse(f.refusal, f.text);
    std::vector<std::string> front(1);  // the head, then the pieces of a chunked body
    uint64_t fromSocket = f.kind == Framing::Kind::Length ? f.length : 0;
    if (f.kind == Framing::Kind::Chunked) {
      // Decoded here, within the route's limit, and handed on with its length.
      if (f.expectContinue && !strm.writeAll("HTTP/1.1 100 Continue\r\n\r\n")) return;
      // In pieces, never one string that grows by copies of itself.
      ChunkedBody decoder(f.limit);
      auto state = ChunkedBody::State::More;
      uint64_t length = 0;
      std::string piece;
      piece.reserve(kBodyPiece);
      while (state == ChunkedBody::State::More) {
        if (c.pending.empty() && !strm.fill()) return;
        // No more bytes in than there is room for out: the piece never grows past what it holds.
        size_t used = 0;
        state = decoder.feed(std::string_view(c.pending).substr(0, kBodyPiece - piece.size()), used, piece);
        c.pending.erase(0, used);
        if (piece.size() + kPieceSlack > kBodyPiece || state == ChunkedBody::State::Done) {
          length += piece.size();
          front.push_back(std::move(piece));
          piece = std::string();
          piece.reserve(kBodyPiece);
        }
      }
      if (state == ChunkedBody::State::TooLarge) return refuse(413, msg::kTooLarge);
      if (state == ChunkedBody::State::Malformed) return refuse(400, msg::kBadFraming);
      head = withLength(head, length);
    }
    front[0] = std::move(head);
    strm.request(std::move(front), fromSocket, deadline);
    bool closeAfter = ++c.served >= keep_alive_max_count_, closed = false;
    bool ok = process_request(strm, closeAfter, closed, nullptr);
    // A body the route did not read (or read in part) is still in the socket, where the next head would be looked for.
    if (!ok || closed || closeAfter || strm.broken() || !strm.wholeRequestRead()) return;
    if (!headLength(c.pending)) {
      auto next = strm.awaitHead();
      if (next == ConnectionStream::Next::Gone) return;
      if (next == ConnectionStream::Next::Wait) return connections_.wait(std::move(own));
    }
  }
}

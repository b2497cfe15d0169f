/*
 * Serves one HTML page and its WebSocket on the loopback address, from a single-threaded
 * io_context that runs on its own thread. The acceptor hands each connection to an HttpSession,
 * which checks the Host and the token, and for an upgrade also the path and the Origin, then
 * either answers or passes the socket to a WsSession. Once its handshake succeeds, a WsSession
 * joins the hub, registers in Impl::sockets and pulls messages from the hub one at a time. The
 * world's thread wakes every session through the hub's notifier. Stop posts the closing work onto
 * the network thread and then joins it.
 */
#include "live_server.h"

#include <sys/random.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <thread>

#include "world.h"

namespace live {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Limits on what a client may send: a request line and headers, no body to speak of, small
// command messages.
constexpr std::size_t kHeaderLimit = 8 * 1024, kBodyLimit = 1024, kMessageLimit = 4 * 1024;
// The deadline is set only in Read, so it bounds both the request's read and the write of the
// reply that follows; an upgrade clears it before the socket is handed over.
constexpr auto kRequestTimeout = std::chrono::seconds(30);
const char* const kLoopback = "127.0.0.1";

// Equal without telling, by its time, how much of the token was right.
bool SameToken(std::string_view a, std::string_view b) {
  // A length mismatch returns at once, so the timing can reveal only the length, never which
  // characters matched.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  // The loop always visits every byte and only ORs the differences, so it never exits early on the
  // first mismatch.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The value of `name` in the query of a request target, if any.
std::optional<std::string_view> QueryValue(std::string_view target, std::string_view name) {
  // Example: for "/live?a=1&token=ab", the pair "a=1" does not match, then "token=ab" yields "ab".
  // The first match wins, a pair without '=' is skipped, and no percent-decoding is done.
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return std::nullopt;
}

// With no '?', find gives npos and substr keeps the whole target.
std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace

std::string RandomToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // getrandom may fill fewer bytes than asked, so the loop continues from `got`; EINTR is retried
  // and any other error throws.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw host::HostError(host::kExitUnavailable, std::string("no random token: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  // Each byte becomes two digits, high nibble first (0xa7 gives "a7"), so the token is 64
  // characters long.
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

class WsSession;

struct LiveServer::Impl {
  explicit Impl(LiveHub& h) : hub(h) {}

  LiveHub& hub;
  // The concurrency hint of one matches the single thread that runs this context.
  net::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  // Bounds Stop's grace; its handler ignores the error, so cancelling it stops the context at once
  // as well.
  net::steady_timer closing_timer{ioc};
  std::string token, page;
  // Holds 0 until the constructor reads back the port actually bound.
  unsigned short port = 0;
  std::thread thread;
  std::set<std::shared_ptr<WsSession>> sockets;  // the network's thread only
  bool closing = false;
  // Set by the notifier on the world's thread so that only one PumpAll is queued at a time.
  std::atomic<bool> pump_posted{false};

  void Accept();
  void PumpAll();
  void Forget(const std::shared_ptr<WsSession>& s);
  // Whether a Host or Origin names this server as the page was opened on.
  bool OurHost(std::string_view host) const {
    const std::string p = ":" + std::to_string(port);
    return host == kLoopback + p || host == "localhost" + p;
  }
  bool OurOrigin(std::string_view origin) const {
    return origin.substr(0, 7) == "http://" && OurHost(origin.substr(7));
  }
};

// One page's WebSocket: sends it what the hub has for it, one message at a time (so that a slow
// page is sent the newest state and frame when it is ready, not every one), and passes its
// commands on.
class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket socket, LiveServer::Impl& server) : ws_(std::move(socket)), server_(server) {}

  void Run(http::request<http::string_body> request) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.keep_alive_pings = true;  // a page that only watches sends nothing, and stays
    ws_.set_option(timeouts);
    ws_.read_message_max(kMessageLimit);
    // The request was already read by HttpSession; the captured pointer keeps the session alive
    // until the handshake ends.
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
  }

  // Keeps at most one write in flight. The page's own messages go before anything from the hub,
  // and the cursor lets the hub decide what this page has not yet had.
  void Pump() {
    if (writing_ || done_) return;
    if (!direct_.empty()) {
      // out_ owns the text so that the buffer stays valid until the asynchronous write completes.
      out_ = std::make_shared<const std::string>(std::move(direct_.front()));
      direct_.pop_front();
    } else {
      out_ = server_.hub.Next(cursor_, page_);
    }
    if (!out_) {
      // With nothing left and the server closing, the close is sent only once; its completion ends
      // the session.
      if (server_.closing && !closing_) {
        closing_ = true;
        ws_.async_close(websocket::close_code::going_away,
                        [self = shared_from_this()](beast::error_code) { self->Done(); });
      }
      return;
    }
    writing_ = true;
    ws_.text(true);
    ws_.async_write(net::buffer(*out_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->writing_ = false;
      self->out_.reset();
      if (ec) return self->Done();
      // Pumping again after each completed write drains whatever has queued meanwhile.
      self->Pump();
    });
  }

  // Idempotent, because both a read error and a write error can reach it. page_ stays 0 unless the
  // handshake succeeded, so only a joined page leaves the hub.
  void Done() {
    if (done_) return;
    done_ = true;
    if (page_) server_.hub.Leave(page_);
    server_.Forget(shared_from_this());
  }

 private:
  void OnAccept(beast::error_code ec) {
    // A failed handshake just drops the session: it never joined the hub or the set.
    if (ec) return;
    page_ = server_.hub.Join();
    server_.sockets.insert(shared_from_this());
    direct_.push_back("{\"type\":\"hello\",\"page\":" + std::to_string(page_) + "}");
    // Pumps every session, this one included, so the hello is sent.
    server_.PumpAll();
    Read();
  }

  void Read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return Done();
    const std::string text = beast::buffers_to_string(in_.data());
    // Emptying the buffer leaves it ready for the next message.
    in_.consume(in_.size());
    LiveCommand c;
    std::string error;
    // A parse error is answered to this page alone; a command that fails Push is refused with a
    // reply as well.
    if (!ParseLiveCommand(text, c, error)) {
      Reply(error);
    } else if (c.kind == LiveCommand::Drive) {
      server_.hub.TakeControls(page_);
      server_.PumpAll();
    } else {
      c.page = page_;
      if (!server_.hub.Push(std::move(c))) Reply("another page drives: take the controls first");
    }
    // Sends any reply just queued, then keeps exactly one read pending.
    Pump();
    Read();
  }

  void Reply(const std::string& error) {
    std::string m = "{\"type\":\"error\",\"text\":";
    host::AppendJsonString(m, error);
    direct_.push_back(m + "}");
  }

  websocket::stream<beast::tcp_stream> ws_;
  LiveServer::Impl& server_;
  beast::flat_buffer in_;
  LiveHub::Cursor cursor_;
  std::deque<std::string> direct_;  // this page's own messages: its number, its errors
  LiveMessage out_;
  int page_ = 0;
  bool writing_ = false, closing_ = false, done_ = false;
};

// One HTTP connection: the page, or the upgrade to its WebSocket; anything else is refused.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, LiveServer::Impl& server) : stream_(std::move(socket)), server_(server) {}

  void Read() {
    // A fresh parser for each request, since a parser handles a single message; the limits and the
    // deadline are renewed with it.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

 private:
  void OnRead(beast::error_code ec) {
    // A read error or a timeout just shuts the socket; the session is freed when no handler holds
    // it.
    if (ec) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      return;
    }
    http::request<http::string_body> req = parser_->release();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view host(req[http::field::host].data(), req[http::field::host].size());
    const std::optional<std::string_view> token = QueryValue(target, "token");

    // The Host is checked before the token, and a missing token fails like a wrong one.
    if (!server_.OurHost(host))
      return Send(req, http::status::forbidden, "Refused: this server answers only as 127.0.0.1.\n");
    if (!token || !SameToken(*token, server_.token))
      return Send(req, http::status::forbidden,
                  "Refused: open the page at the address quarn printed, with its token.\n");
    // An upgrade is served only at /live and only from our own origin. The stream's deadline is
    // dropped because the WebSocket keeps its own timeouts, and release_socket ends this
    // HttpSession's part.
    if (websocket::is_upgrade(req)) {
      const auto origin = req[http::field::origin];
      if (PathOf(target) != "/live") return Send(req, http::status::not_found, "No such place.\n");
      if (!server_.OurOrigin(std::string_view(origin.data(), origin.size())))
        return Send(req, http::status::forbidden, "Refused: a WebSocket only from the page's own origin.\n");
      stream_.expires_never();
      std::make_shared<WsSession>(stream_.release_socket(), server_)->Run(std::move(req));
      return;
    }
    // HEAD is allowed; Send then omits the body.
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return Send(req, http::status::method_not_allowed, "Only GET.\n");
    if (PathOf(target) != "/") return Send(req, http::status::not_found, "No such place.\n");
    Send(req, http::status::ok, server_.page, "text/html; charset=utf-8");
  }

  void Send(const http::request<http::string_body>& req, http::status status, const std::string& body,
            const char* type = "text/plain; charset=utf-8") {
    // Held in a shared_ptr that the write handler captures, so the response lives until the write
    // completes.
    auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
    res->set(http::field::server, "quarn");
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->set("Referrer-Policy", "no-referrer");
    res->set("X-Content-Type-Options", "nosniff");
    const std::string p = std::to_string(server_.port);
    // Allows only inline script and style, data and blob images, and connections to this server's
    // WebSocket under either name.
    res->set("Content-Security-Policy",
             "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; "
             "connect-src ws://127.0.0.1:" +
                 p + " ws://localhost:" + p + "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    // Refusals close the connection once they are written; only an OK response may keep it open.
    res->keep_alive(status == http::status::ok && req.keep_alive());
    if (req.method() != http::verb::head) res->body() = body;
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
      // A kept connection reads its next request with a new parser and deadline.
      if (!ec && res->keep_alive()) return self->Read();
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    });
  }

  beast::tcp_stream stream_;
  LiveServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

void LiveServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // closed
    // Each connection gets its own session; the accept is then re-armed for the next one.
    std::make_shared<HttpSession>(std::move(socket), *this)->Read();
    Accept();
  });
}

void LiveServer::Impl::PumpAll() {
  // Cleared before pumping, so a publication made during the pump posts a new PumpAll.
  pump_posted = false;
  // a copy: a session may end while it is pumped
  std::vector<std::shared_ptr<WsSession>> all(sockets.begin(), sockets.end());
  for (auto& s : all) s->Pump();
}

void LiveServer::Impl::Forget(const std::shared_ptr<WsSession>& s) {
  sockets.erase(s);
  // While closing, the last session gone cancels the timer, whose handler then stops the context
  // without waiting out the grace.
  if (closing && sockets.empty())
    closing_timer.cancel();
  else
    PumpAll();  // the roster changed
}

LiveServer::LiveServer(LiveHub& hub, unsigned short port) : impl_(std::make_shared<Impl>(hub)) {
  impl_->token = RandomToken();
  beast::error_code ec;
  const tcp::endpoint at(net::ip::make_address(kLoopback), port);
  tcp::acceptor& a = impl_->acceptor;
  a.open(at.protocol(), ec);
  // Each step runs only if the previous one succeeded, so ec holds the first failure.
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(at, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec)
    throw host::HostError(host::kExitUnavailable, "cannot listen on " + std::string(kLoopback) + ":" +
                                                      std::to_string(port) + ": " + ec.message());
  // Read back so that a requested port 0 reports the port the system picked.
  impl_->port = a.local_endpoint().port();
}

// Does nothing if Start never ran, since the thread is then not joinable.
LiveServer::~LiveServer() { Stop(std::chrono::milliseconds(0)); }

unsigned short LiveServer::Port() const { return impl_->port; }

std::string LiveServer::Url() const {
  return "http://" + std::string(kLoopback) + ":" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

void LiveServer::SetPage(std::string html) { impl_->page = std::move(html); }

void LiveServer::Start() {
  Impl* impl = impl_.get();
  // the world's thread publishes; the network's is woken once for however many publications
  impl->hub.SetNotifier([impl] {
    if (!impl->pump_posted.exchange(true)) net::post(impl->ioc, [impl] { impl->PumpAll(); });
  });
  impl->Accept();
  // Accept is queued before the thread starts, so run has work and does not return at once.
  impl->thread = std::thread([impl] { impl->ioc.run(); });
}

void LiveServer::Stop(std::chrono::milliseconds grace) {
  Impl* impl = impl_.get();
  if (!impl->thread.joinable()) return;
  // Runs on the network thread because the set and the acceptor belong to it; pumping lets each
  // session drain what is left and then close.
  net::post(impl->ioc, [impl, grace] {
    impl->closing = true;
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    impl->closing_timer.expires_after(grace);
    impl->closing_timer.async_wait([impl](beast::error_code) { impl->ioc.stop(); });
    if (impl->sockets.empty()) impl->closing_timer.cancel();
    impl->PumpAll();
  });
  // Returns once the timer's handler has stopped the context.
  impl->thread.join();
  // Cleared after the join, so the world's thread no longer posts to the stopped context.
  impl->hub.SetNotifier(nullptr);
  impl->sockets.clear();
}

}  // namespace live

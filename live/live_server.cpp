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
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "world.h"

namespace live {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Limits on what a client may send: a request line and headers, no body to speak of, small
// command messages; and how many connections may wait for their request (an idle connection needs
// no token: beyond these, the one that has waited longest is closed).
constexpr std::size_t kHeaderLimit = 8 * 1024, kBodyLimit = 1024, kMessageLimit = 4 * 1024, kMaxWaiting = 64;
constexpr auto kRequestTimeout = std::chrono::seconds(30);
// While connections cannot be accepted (no file descriptor left), the accept is tried again after
// this long, doubling up to a second.
constexpr std::chrono::milliseconds kFirstAcceptRetry(10), kLastAcceptRetry(1000);
const char* const kLoopback = "127.0.0.1";

// Equal without telling, by its time, how much of the token was right.
bool SameToken(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The values of `name` in the query of a request target.
std::vector<std::string_view> QueryValues(std::string_view target, std::string_view name) {
  std::vector<std::string_view> values;
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return values;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) values.push_back(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return values;
}

std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace

std::string RandomToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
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
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

class WsSession;
class HttpSession;

struct LiveServer::Impl {
  explicit Impl(LiveHub& h) : hub(h) {}

  LiveHub& hub;
  net::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  net::steady_timer closing_timer{ioc}, accept_timer{ioc};
  std::string token, page;
  unsigned short port = 0;
  std::thread thread;
  std::set<std::shared_ptr<WsSession>> sockets;   // the network's thread only
  std::list<std::weak_ptr<HttpSession>> waiting;  // connections waiting for a request, oldest first
  bool closing = false;
  std::chrono::milliseconds accept_retry{0};
  bool told_accept_failure = false;
  std::atomic<bool> pump_posted{false};

  void Accept();
  void AcceptFailed(const beast::error_code& ec);
  // Closes the connection that has waited longest for its request; false if none waits.
  bool CloseOldestWaiting();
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
  WsSession(tcp::socket socket, LiveServer::Impl& server, int page)
      : ws_(std::move(socket)), server_(server), page_(page) {}

  void Run(http::request<http::string_body> request) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.keep_alive_pings = true;  // a page that only watches sends nothing, and stays
    ws_.set_option(timeouts);
    ws_.read_message_max(kMessageLimit);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
  }

  void Pump() {
    if (done_) return;
    // a page not read while its replies or the commands piled up is read on once they are taken
    if (resting_ && !server_.hub.Busy(page_)) {
      resting_ = false;
      Read();
    }
    if (writing_) return;
    out_ = server_.hub.Next(cursor_, page_);
    if (!out_) {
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
      self->Pump();
    });
  }

  void Done() {
    if (done_) return;
    done_ = true;
    server_.hub.Leave(page_);
    server_.Forget(shared_from_this());
  }

 private:
  void OnAccept(beast::error_code ec) {
    if (ec) return Done();
    server_.sockets.insert(shared_from_this());
    server_.PumpAll();
    Read();
  }

  void Read() {
    ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return Done();
    const std::string text = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    LiveCommand c;
    std::string error;
    if (!ParseLiveCommand(text, c, error)) {
      Reply(c, error);
    } else if (c.kind == LiveCommand::Drive) {
      server_.hub.TakeControls(page_);
      server_.PumpAll();
    } else {
      c.page = page_;
      switch (server_.hub.Push(c)) {
        case LiveHub::Pushed::Taken:
          break;
        case LiveHub::Pushed::NotDriving:
          Reply(c, "another page drives: take the controls first");
          break;
        case LiveHub::Pushed::Full:
          Reply(c, "too many commands wait for the world: this one is dropped");
          break;
      }
    }
    Pump();
    if (done_) return;
    // what it sends waits in its own connection (and then its own process) rather than in ours
    if (server_.hub.Busy(page_))
      resting_ = true;
    else
      Read();
  }

  void Reply(const LiveCommand& c, const std::string& error) { server_.hub.Reply(page_, ErrorMessage(c, error)); }

  websocket::stream<beast::tcp_stream> ws_;
  LiveServer::Impl& server_;
  beast::flat_buffer in_;
  LiveHub::Cursor cursor_;
  LiveMessage out_;
  int page_;
  bool writing_ = false, closing_ = false, done_ = false, resting_ = false;
};

// One HTTP connection: the page, or the upgrade to its WebSocket; anything else is refused.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, LiveServer::Impl& server) : stream_(std::move(socket)), server_(server) {}

  void Read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    stream_.expires_after(kRequestTimeout);
    if (server_.waiting.size() >= kMaxWaiting) server_.CloseOldestWaiting();
    waiting_ = server_.waiting.insert(server_.waiting.end(), weak_from_this());
    listed_ = true;
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  // Closes a connection that waits for its request (its read ends).
  void Close() {
    Unlist();
    beast::error_code ignored;
    stream_.socket().close(ignored);
  }

 private:
  void Unlist() {
    if (listed_) server_.waiting.erase(waiting_);
    listed_ = false;
  }

  void OnRead(beast::error_code ec) {
    Unlist();
    // a request it cannot read is answered before the connection closes; a connection that
    // closed, timed out or was closed here is not
    if (ec == http::error::header_limit)
      return Refuse(http::status::request_header_fields_too_large, "Refused: headers over 8 KiB.\n");
    if (ec == http::error::body_limit) return Refuse(http::status::payload_too_large, "Refused: a body over 1 KiB.\n");
    if (ec && ec != http::error::end_of_stream && ec != http::error::partial_message &&
        ec.category() == http::make_error_code(http::error::bad_version).category())
      return Refuse(http::status::bad_request, "Refused: not an HTTP request this server reads.\n");
    if (ec) return Shut();
    http::request<http::string_body> req = parser_->release();
    const std::string_view target(req.target().data(), req.target().size());
    const std::string_view host(req[http::field::host].data(), req[http::field::host].size());
    const std::vector<std::string_view> tokens = QueryValues(target, "token");

    // one of each: a second Host or token could say otherwise than the one checked
    if (req.count(http::field::host) != 1 || tokens.size() > 1)
      return Send(req, http::status::bad_request, "Refused: one Host header and one token.\n");
    if (!server_.OurHost(host))
      return Send(req, http::status::forbidden, "Refused: this server answers only as 127.0.0.1.\n");
    if (tokens.empty() || !SameToken(tokens[0], server_.token))
      return Send(req, http::status::forbidden,
                  "Refused: open the page at the address quarn printed, with its token.\n");
    if (websocket::is_upgrade(req)) {
      const auto origin = req[http::field::origin];
      if (PathOf(target) != "/live") return Send(req, http::status::not_found, "No such place.\n");
      if (req.count(http::field::origin) != 1 || !server_.OurOrigin(std::string_view(origin.data(), origin.size())))
        return Send(req, http::status::forbidden, "Refused: a WebSocket only from the page's own origin.\n");
      const int page = server_.hub.Join();
      if (page == 0)
        return Send(req, http::status::service_unavailable,
                    "Refused: as many pages are open as this session serves.\n");
      stream_.expires_never();
      std::make_shared<WsSession>(stream_.release_socket(), server_, page)->Run(std::move(req));
      return;
    }
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return Send(req, http::status::method_not_allowed, "Only GET.\n");
    if (PathOf(target) != "/") return Send(req, http::status::not_found, "No such place.\n");
    // the page itself, without a copy of it for each request
    auto res = std::make_shared<http::response<http::span_body<const char>>>(http::status::ok, req.version());
    if (req.method() != http::verb::head) res->body() = {server_.page.data(), server_.page.size()};
    Write(res, req.keep_alive(), "text/html; charset=utf-8");
  }

  // A request that could not be read whole: said so, then closed.
  void Refuse(http::status status, const char* why) {
    auto res = std::make_shared<http::response<http::string_body>>(status, 11);
    res->body() = why;
    Write(res, false);
  }

  void Send(const http::request<http::string_body>& req, http::status status, const char* body) {
    auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
    if (req.method() != http::verb::head) res->body() = body;
    Write(res, false);
  }

  template <class Body>
  void Write(const std::shared_ptr<http::response<Body>>& res, bool keep_alive,
             const char* type = "text/plain; charset=utf-8") {
    res->set(http::field::server, "quarn");
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->set("Referrer-Policy", "no-referrer");
    res->set("X-Content-Type-Options", "nosniff");
    const std::string p = std::to_string(server_.port);
    res->set("Content-Security-Policy",
             "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; "
             "connect-src ws://127.0.0.1:" +
                 p + " ws://localhost:" + p + "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    res->keep_alive(keep_alive);
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
      if (!ec && res->keep_alive()) return self->Read();
      self->Shut();
    });
  }

  void Shut() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  }

  beast::tcp_stream stream_;
  LiveServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::list<std::weak_ptr<HttpSession>>::iterator waiting_;
  bool listed_ = false;
};

void LiveServer::Impl::Accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (!acceptor.is_open()) return;  // closed
    if (ec) return AcceptFailed(ec);
    accept_retry = std::chrono::milliseconds(0);
    std::make_shared<HttpSession>(std::move(socket), *this)->Read();
    Accept();
  });
}

// No file descriptor left (a flood of idle connections, or a low limit), or another failure: said
// once, then tried again, first closing the connection that waited longest for its request when
// descriptors ran out. The listening socket is never given up.
void LiveServer::Impl::AcceptFailed(const beast::error_code& ec) {
  if (!told_accept_failure) {
    told_accept_failure = true;
    std::fprintf(stderr,
                 "quarn: live: cannot accept a connection (%s); trying again, and closing the connections that "
                 "waited longest without a request\n",
                 ec.message().c_str());
  }
  const bool no_descriptor = ec == net::error::no_descriptors || ec.value() == ENFILE;
  if (no_descriptor && CloseOldestWaiting())
    accept_retry = std::chrono::milliseconds(0);
  else
    accept_retry = std::clamp<std::chrono::milliseconds>(2 * accept_retry, kFirstAcceptRetry, kLastAcceptRetry);
  accept_timer.expires_after(accept_retry);
  accept_timer.async_wait([this](beast::error_code e) {
    if (!e && acceptor.is_open()) Accept();
  });
}

bool LiveServer::Impl::CloseOldestWaiting() {
  while (!waiting.empty()) {
    if (std::shared_ptr<HttpSession> oldest = waiting.front().lock()) {
      oldest->Close();
      return true;
    }
    waiting.pop_front();
  }
  return false;
}

void LiveServer::Impl::PumpAll() {
  pump_posted = false;
  // a copy: a session may end while it is pumped
  std::vector<std::shared_ptr<WsSession>> all(sockets.begin(), sockets.end());
  for (auto& s : all) s->Pump();
}

void LiveServer::Impl::Forget(const std::shared_ptr<WsSession>& s) {
  sockets.erase(s);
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
  if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) a.bind(at, ec);
  if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
  if (ec)
    throw host::HostError(host::kExitUnavailable, "cannot listen on " + std::string(kLoopback) + ":" +
                                                      std::to_string(port) + ": " + ec.message());
  impl_->port = a.local_endpoint().port();
}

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
  impl->thread = std::thread([impl] { impl->ioc.run(); });
}

void LiveServer::Stop(std::chrono::milliseconds grace) {
  Impl* impl = impl_.get();
  if (!impl->thread.joinable()) return;
  net::post(impl->ioc, [impl, grace] {
    impl->closing = true;
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    impl->accept_timer.cancel();
    impl->closing_timer.expires_after(grace);
    impl->closing_timer.async_wait([impl](beast::error_code) { impl->ioc.stop(); });
    if (impl->sockets.empty()) impl->closing_timer.cancel();
    impl->PumpAll();
  });
  impl->thread.join();
  impl->hub.SetNotifier(nullptr);
  impl->sockets.clear();
}

}  // namespace live

// quarn live as a service on this machine: it listens on the loopback address only, answers only
// requests that carry its token, takes WebSockets only from its own page's origin, survives what
// a page may send and a flood of connections, holds what a page may make it hold within bounds,
// and a stop signal ends it with every output written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>

#include "../cli/quarn_process.h"
#include "live_command.h"
#include "live_hub.h"

namespace {

// Built with the address sanitizer: its shadow memory and quarantine make resident sizes say
// nothing of what the server holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

namespace fs = std::filesystem;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

struct Server {
  pid_t pid = -1;
  unsigned short port = 0;
  std::string token;
};

class LiveTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quarn-live-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (server_.pid > 0 && ::kill(server_.pid, 0) == 0) {
      ::kill(server_.pid, SIGKILL);
      testing_support::WaitQuarn(server_.pid);
    }
    fs::remove_all(dir_);
  }

  // Starts quarn live and reads the address it prints; with `descriptors`, under that limit of
  // open files.
  void Start(rlim_t descriptors = 0, std::vector<std::string> more = {}) {
    const std::string scenario = std::string(QUARN_SOURCE_DIR) + "/data/scenarios/heatshield_drop.scn";
    std::vector<std::string> args = {"live", scenario, "--port", "0", "--out", "out"};
    args.insert(args.end(), more.begin(), more.end());
    rlimit ours{};
    ::getrlimit(RLIMIT_NOFILE, &ours);
    if (descriptors) {
      const rlimit low{descriptors, ours.rlim_max};
      ::setrlimit(RLIMIT_NOFILE, &low);  // the child inherits it
    }
    server_.pid = testing_support::StartQuarn(dir_, args, QUARN_EXE);
    ::setrlimit(RLIMIT_NOFILE, &ours);
    const std::regex address(R"(live at http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))");
    for (int i = 0; i < 600; ++i) {
      std::smatch m;
      const std::string out = testing_support::Slurp(dir_ / "stdout.txt");
      if (std::regex_search(out, m, address)) {
        server_.port = static_cast<unsigned short>(std::stoi(m[1]));
        server_.token = m[2];
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "quarn live printed no address: " << testing_support::Slurp(dir_ / "stderr.txt");
  }

  std::string Host() const { return "127.0.0.1:" + std::to_string(server_.port); }
  std::string Origin() const { return "http://" + Host(); }

  // A GET of `target` with `host` as its Host header: the status and the body (0 when no answer
  // came within 10 s).
  std::pair<int, std::string> Get(const std::string& target, const std::string& host = "") {
    return Ask("GET " + target + " HTTP/1.1\r\nHost: " + (host.empty() ? Host() : host) + "\r\n\r\n");
  }

  // Sends `request` as it stands: the status and body of the answer, 0 when none came in 10 s.
  std::pair<int, std::string> Ask(const std::string& request) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    beast::error_code ec;
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server_.port), ec);
    if (ec) return {0, ec.message()};
    stream.expires_after(std::chrono::seconds(10));
    net::write(stream, net::buffer(request), ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> res;
    res.body_limit(16 << 20);
    http::read(stream, buffer, res, ec);
    if (ec) return {0, ec.message()};
    return {static_cast<int>(res.get().result_int()), res.get().body()};
  }

  // The server's open file descriptors and resident memory (kB), from /proc.
  std::size_t OpenFiles() const {
    std::size_t n = 0;
    for (const auto& f : fs::directory_iterator("/proc/" + std::to_string(server_.pid) + "/fd")) {
      (void)f;
      ++n;
    }
    return n;
  }
  long ResidentKb(const char* field = "VmRSS:") const {
    std::ifstream status("/proc/" + std::to_string(server_.pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(6));
    return -1;
  }

  // The status of a WebSocket upgrade asked from `origin` (none if empty) for `target`: 101 when
  // the server accepts it.
  int UpgradeStatus(const std::string& origin, const std::string& target) {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), server_.port});
    http::request<http::empty_body> req(http::verb::get, target, 11);
    req.set(http::field::host, Host());
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::connection, "Upgrade");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    req.set(http::field::sec_websocket_version, "13");
    if (!origin.empty()) req.set(http::field::origin, origin);
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response_parser<http::empty_body> res;
    res.skip(true);  // a 101 has no body to wait for
    http::read_header(socket, buffer, res);
    return static_cast<int>(res.get().result_int());
  }

  // The page's own WebSocket, open.
  void Open(websocket::stream<tcp::socket>& ws) {
    ws.next_layer().connect({net::ip::make_address("127.0.0.1"), server_.port});
    ws.set_option(websocket::stream_base::decorator(
        [origin = Origin()](websocket::request_type& req) { req.set(http::field::origin, origin); }));
    ws.handshake(Host(), "/live?token=" + server_.token);
  }

  // Reads messages until one satisfies `done`; fails after `seconds` without one (the state comes
  // several times a second, so a read never waits long).
  json ReadUntil(websocket::stream<tcp::socket>& ws, const std::function<bool(const json&)>& done,
                 const std::string& what, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      json m = json::parse(beast::buffers_to_string(buffer.data()));
      if (done(m)) return m;
    }
    ADD_FAILURE() << "no " << what << " within " << seconds << " s";
    return json();
  }

  // The answer to a command that could not be taken: the next error, which must name it.
  json ErrorFor(websocket::stream<tcp::socket>& ws, const std::string& sent) {
    ws.write(net::buffer(sent));
    json e = ReadUntil(
        ws, [](const json& m) { return m["type"] == "error"; }, "error for " + sent);
    const json c = json::parse(sent, nullptr, false);
    if (c.is_object() && c.contains("cmd") && c["cmd"].is_string()) {
      EXPECT_EQ(e.value("cmd", ""), c["cmd"]) << sent;
    }
    return e;
  }

  fs::path dir_;
  Server server_;
};

// What one page is due now, in order.
std::vector<std::string> Drain(live::LiveHub& hub, live::LiveHub::Cursor& cursor, int page) {
  std::vector<std::string> got;
  while (live::LiveMessage m = hub.Next(cursor, page)) got.push_back(*m);
  return got;
}

// A page that takes its messages slowly is sent the newest state and frame, never a backlog, and
// every vessel's geometry and every event all the same, before the frames.
TEST(LiveHub, SlowPagesGetTheNewestFrameAndEveryVessel) {
  live::LiveHub hub;
  const int first = hub.Join(), second = hub.Join();
  EXPECT_TRUE(hub.Drives(first));
  EXPECT_FALSE(hub.Drives(second));
  live::LiveHub::Cursor slow;
  hub.Keep("vessel 0");
  hub.Append("events 0");
  for (int i = 0; i < 100; ++i) {
    hub.SetFrame("frame " + std::to_string(i));
    hub.SetState("state " + std::to_string(i));
  }
  hub.Keep("vessel 1");
  const std::vector<std::string> got = Drain(hub, slow, second);
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0], "{\"type\":\"hello\",\"page\":" + std::to_string(second) + "}");
  EXPECT_EQ(got[1], "vessel 0");
  EXPECT_EQ(got[2], "vessel 1");
  EXPECT_EQ(got[3], "events 0");
  EXPECT_NE(got[4].find("\"driver\":" + std::to_string(first)), std::string::npos);  // the roster
  EXPECT_EQ(got[5], "state 99");
  EXPECT_EQ(got[6], "frame 99");
}

// Who drives: only the driver's commands reach the world; a page that takes the controls, or a
// driver that leaves, lets go of the old driver's keys, and the roster says who drives now.
TEST(LiveHub, TakingTheControlsOrLeavingLetsGoOfTheOldDriversKeys) {
  live::LiveHub hub;
  const int first = hub.Join(), second = hub.Join(), third = hub.Join();
  live::LiveHub::Cursor cursors[3];
  for (int p : {first, second, third}) Drain(hub, cursors[p - first], p);
  auto roster_driver = [&](int page) {
    const std::vector<std::string> got = Drain(hub, cursors[page - first], page);
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? json() : json::parse(got.back())["driver"];
  };
  live::LiveCommand pause;
  pause.kind = live::LiveCommand::Pause;
  pause.page = second;
  EXPECT_EQ(hub.Push(pause), live::LiveHub::Pushed::NotDriving);

  hub.TakeControls(second);
  EXPECT_TRUE(hub.Drives(second));
  EXPECT_EQ(roster_driver(third), second);
  EXPECT_EQ(hub.Push(pause), live::LiveHub::Pushed::Taken);
  hub.Leave(second);  // the page that came after it drives
  EXPECT_TRUE(hub.Drives(third));
  EXPECT_EQ(roster_driver(first), third);
  hub.Leave(third);  // the last: back to the first
  EXPECT_TRUE(hub.Drives(first));
  EXPECT_EQ(roster_driver(first), first);

  std::vector<std::pair<live::LiveCommand::Kind, int>> commands;
  for (const live::LiveCommand& c : hub.TakeCommands()) commands.emplace_back(c.kind, c.page);
  const std::vector<std::pair<live::LiveCommand::Kind, int>> expected = {{live::LiveCommand::Release, first},
                                                                         {live::LiveCommand::Pause, second},
                                                                         {live::LiveCommand::Release, second},
                                                                         {live::LiveCommand::Release, third}};
  EXPECT_EQ(commands, expected);
}

// What the hub holds for pages is bounded: a page's unread replies (past the bound it is to be
// closed), the commands waiting for the world, the pages, and the events a new page is sent,
// while what every page needs (the world, the vessels) is kept whole.
TEST(LiveHub, EverythingItHoldsIsBounded) {
  live::LiveHub hub;
  const int page = hub.Join();
  live::LiveHub::Cursor cursor;
  Drain(hub, cursor, page);
  // a page whose replies pile up is not read for a while, and no more pile up than the bound
  for (std::size_t i = 0; i < live::LiveHub::kMaxReplies; ++i) {
    EXPECT_EQ(hub.Busy(page), i >= live::LiveHub::kMaxReplies / 2) << i;
    ASSERT_TRUE(hub.Reply(page, "error"));
  }
  EXPECT_FALSE(hub.Reply(page, "one too many"));
  EXPECT_EQ(Drain(hub, cursor, page).size(), live::LiveHub::kMaxReplies);
  EXPECT_FALSE(hub.Busy(page));
  EXPECT_FALSE(hub.Reply(page + 1, "to no page"));

  // nor are pages read while the commands pile up, and no more wait than the bound
  live::LiveCommand c;
  c.kind = live::LiveCommand::Pause;
  c.page = page;
  for (std::size_t i = 0; i < live::LiveHub::kMaxCommands; ++i) {
    EXPECT_EQ(hub.Busy(page), i >= live::LiveHub::kMaxCommands / 2) << i;
    ASSERT_EQ(hub.Push(c), live::LiveHub::Pushed::Taken);
  }
  EXPECT_EQ(hub.Push(c), live::LiveHub::Pushed::Full);
  EXPECT_EQ(hub.TakeCommands().size(), live::LiveHub::kMaxCommands);
  EXPECT_FALSE(hub.Busy(page));
  EXPECT_EQ(hub.Push(c), live::LiveHub::Pushed::Taken);

  for (std::size_t i = 1; i < live::LiveHub::kMaxPages; ++i) ASSERT_NE(hub.Join(), 0);
  EXPECT_EQ(hub.Join(), 0);

  hub.Keep("world");
  const std::string event(1000, 'e');
  const int events = 3 * static_cast<int>(live::LiveHub::kHistoryBytes / event.size());
  for (int i = 0; i < events; ++i) hub.Append(std::to_string(i) + event);
  hub.Leave(page);
  const int late = hub.Join();
  live::LiveHub::Cursor fresh;
  const std::vector<std::string> got = Drain(hub, fresh, late);
  std::size_t bytes = 0;
  std::vector<int> numbers;
  for (const std::string& m : got)
    if (m.size() > event.size()) {
      bytes += m.size();
      numbers.push_back(std::stoi(m));
    }
  EXPECT_EQ(got[1], "world");
  EXPECT_LE(bytes, live::LiveHub::kHistoryBytes);
  EXPECT_GT(bytes, live::LiveHub::kHistoryBytes - 2 * event.size());
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), events - 1);  // the newest, in order, none skipped
  for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}

// Text a page's message echoes is cut between characters, and whatever bytes come, what is sent
// to a page is valid UTF-8 JSON (a browser drops a socket that sends anything else).
TEST(LiveCommands, RepliesAreValidUtf8) {
  std::string name;
  for (int i = 0; i < 40; ++i) name += "\xC3\xA9";  // e acute, two bytes: 80 bytes
  live::LiveCommand c;
  std::string error;
  ASSERT_FALSE(live::ParseLiveCommand(json{{"cmd", name}}.dump(), c, error));
  EXPECT_EQ(c.cmd, name.substr(0, 64));
  const json reply = json::parse(live::ErrorMessage(c, error));  // throws on invalid UTF-8
  EXPECT_EQ(reply["cmd"], name.substr(0, 64));
  for (const std::string_view cut : {"ab\xE2\x82\xAC", "\xF0\x9F\x9A\x80xyz"})
    for (std::size_t n = 0; n <= cut.size(); ++n)
      EXPECT_NO_THROW(json::parse(json(std::string(live::Utf8Prefix(cut, n))).dump()));
  EXPECT_EQ(live::Utf8Prefix("ab\xE2\x82\xAC", 4), "ab");
  EXPECT_EQ(live::Utf8Prefix("ab\xE2\x82\xAC", 5), "ab\xE2\x82\xAC");
  // bytes that begin no character (from a scenario's vessel name, a module's display text)
  live::LiveCommand none;
  for (const char* bytes : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "x\xFFy"})
    EXPECT_NO_THROW(json::parse(live::ErrorMessage(none, bytes))) << testing::PrintToString(bytes);
  EXPECT_EQ(json::parse(live::ErrorMessage(none, "ok \xE2\x82\xAC"))["text"], "ok \xE2\x82\xAC");
  EXPECT_EQ(json::parse(live::ErrorMessage(none, "caf\xE9"))["text"], "caf\xEF\xBF\xBD");
}

TEST_F(LiveTest, AnswersOnlyItsTokenItsOriginAndTheLoopback) {
  Start();
  ASSERT_NE(server_.port, 0);
  ASSERT_EQ(server_.token.size(), 64u);

  // the page: only with the token, and only as the loopback address (no rebound name)
  const std::string wrong(server_.token.size(), '0');
  EXPECT_EQ(Get("/").first, 403);
  EXPECT_EQ(Get("/?token=").first, 403);
  EXPECT_EQ(Get("/?token=" + wrong).first, 403);
  EXPECT_EQ(Get("/?token=" + server_.token.substr(1)).first, 403);
  const std::string other_port = std::to_string(server_.port + 1);
  for (const std::string& host :
       {"quarn.example:" + std::to_string(server_.port), "localhost:" + other_port, "127.0.0.1:" + other_port})
    EXPECT_EQ(Get("/?token=" + server_.token, host).first, 403) << host;
  EXPECT_EQ(Get("/?token=" + server_.token, "localhost:" + std::to_string(server_.port)).first, 200);
  // one Host and one token, or the one checked may not be the one used
  EXPECT_EQ(
      Ask("GET /?token=" + server_.token + " HTTP/1.1\r\nHost: " + Host() + "\r\nHost: quarn.example\r\n\r\n").first,
      400);
  EXPECT_EQ(Get("/?token=" + server_.token + "&token=" + wrong).first, 400);
  EXPECT_EQ(Get("/?token=" + wrong + "&token=" + server_.token).first, 400);
  // requests it cannot read are answered, not just closed
  const std::string head = "GET /?token=" + server_.token + " HTTP/1.1\r\nHost: " + Host() + "\r\n";
  EXPECT_EQ(Ask(head + "X-Filler: " + std::string(9000, 'x') + "\r\n\r\n").first, 431);
  EXPECT_EQ(Ask(head + "Content-Length: 2000\r\n\r\n" + std::string(2000, 'x')).first, 413);
  EXPECT_EQ(Ask("NOT HTTP AT ALL\r\n\r\n").first, 400);
  const auto page = Get("/?token=" + server_.token);
  EXPECT_EQ(page.first, 200);
  EXPECT_NE(page.second.find("heatshield_drop"), std::string::npos);
  EXPECT_EQ(Get("/elsewhere?token=" + server_.token).first, 404);

  // the WebSocket: only from the page's origin, and only with the token
  const std::string with_token = "/live?token=" + server_.token;
  for (const auto& [origin, target] : {std::pair<std::string, std::string>{"http://quarn.example", with_token},
                                       {"http://127.0.0.1:" + other_port, with_token},
                                       {"http://localhost:" + other_port, with_token},
                                       {"null", with_token},
                                       {"", with_token},
                                       {Origin(), "/live"},
                                       {Origin(), "/live?token=" + wrong}})
    EXPECT_EQ(UpgradeStatus(origin, target), 403) << "origin '" << origin << "', " << target;
  EXPECT_EQ(UpgradeStatus(Origin(), with_token), 101);

  // listening on 127.0.0.1 alone: the kernel's table, and no answer on another loopback address
  net::io_context ioc;
  std::ifstream tcp_table("/proc/net/tcp");
  char port_hex[8];
  std::snprintf(port_hex, sizeof port_hex, "%04X", server_.port);
  int listening = 0;
  for (std::string line; std::getline(tcp_table, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == port_hex) {
      EXPECT_EQ(local, std::string("0100007F:") + port_hex);
      ++listening;
    }
  }
  EXPECT_EQ(listening, 1);
  tcp::socket other(ioc);
  beast::error_code ec;
  other.connect({net::ip::make_address("127.0.0.2"), server_.port}, ec);
  EXPECT_TRUE(ec) << "quarn live answers on 127.0.0.2";

  // the page's own WebSocket: the world, each vessel's geometry before its frames; what a page
  // should not send is answered, and the server goes on
  websocket::stream<tcp::socket> ws(ioc);
  Open(ws);
  bool geometry = false;
  ReadUntil(
      ws,
      [&](const json& m) {
        EXPECT_TRUE(m["type"] != "frame" || geometry) << "a frame before any geometry";
        geometry |= m["type"] == "vessel";
        return m["type"] == "frame";
      },
      "frame");
  // each answered with what was wrong with it
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"not json", "a JSON object"},
      {"[]", "a JSON object"},
      {R"({"cmd":"down","key":"F1"})", "a key name"},
      {R"({"cmd":"down","key":"Shift+G"})", "a key name"},
      {R"({"cmd":"save","name":"../x"})", "a plain file name"},
      {R"({"cmd":"save","name":"/etc/passwd"})", "a plain file name"},
      {R"({"cmd":"throttle","vessel":"KTX_Heatshield","level":2})", "from 0 to 1"},
      {R"({"cmd":"throttle","vessel":"KTX_Heatshield"})", "from 0 to 1"},
      {R"({"cmd":"focus","vessel":""})", "a vessel's name"},
      {R"({"cmd":"warp","x":-1})", "a time warp factor"},
      {R"({"cmd":"warp","x":"fast"})", "a time warp factor"},
      {R"({"cmd":"explode"})", "unknown command \"explode\""},
      {R"({"cmd":"throttle","vessel":"Nobody","level":0.5})", "no vessel 'Nobody'"},  // from the world
  };
  for (const auto& [sent, expected] : bad) {
    const json e = ErrorFor(ws, sent);
    EXPECT_NE(e.value("text", "").find(expected), std::string::npos) << sent << ": " << e;
  }
  // as fast as it goes, a save into the output folder, then a stop signal
  ws.write(net::buffer(std::string(R"({"cmd":"warp","x":0})")));
  ReadUntil(
      ws, [](const json& m) { return m["type"] == "state" && m["t"].get<double>() > 20; }, "t > 20 s", 60);
  ws.write(net::buffer(std::string(R"({"cmd":"save","name":"middle"})")));
  ReadUntil(
      ws, [](const json& m) { return m["type"] == "notice"; }, "notice of the save");
  // a message over the limit ends that page's connection, not the server
  beast::error_code big;
  ws.write(net::buffer(std::string(64 * 1024, ' ')), big);

  ::kill(server_.pid, SIGINT);
  EXPECT_EQ(testing_support::WaitQuarn(server_.pid), 130);
  server_.pid = -1;
  for (const char* f :
       {"final.scn", "events.jsonl", "telemetry.csv", "report.html", "replay.html", "live.keys", "middle.scn"})
    EXPECT_TRUE(fs::exists(dir_ / "out" / f)) << f;
  EXPECT_NE(testing_support::Slurp(dir_ / "out" / "live.keys").find(" save middle.scn\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "x.scn"));
  // a page's mistakes were answered to it; the world's log keeps nothing of them
  EXPECT_EQ(testing_support::Slurp(dir_ / "out" / "events.jsonl").find("Nobody"), std::string::npos);
}

// Idle connections need no token: so many that no descriptor is left (here under a limit of 64
// open files) do not stop the server. The connection that waited longest makes room, the page
// loads during the flood and after it, and standard error says so once.
TEST_F(LiveTest, SurvivesRunningOutOfFileDescriptors) {
  // under the sanitizers, the library's read of a connection closed to make room trips the
  // undefined-behaviour check of its error categories' types, which ends the server
  if (kSanitized) GTEST_SKIP() << "the library's error categories fail the sanitizers' type check";
  Start(64);
  net::io_context ioc;
  std::vector<tcp::socket> flood;
  for (int i = 0; i < 200; ++i) {
    flood.emplace_back(ioc);
    flood.back().connect({net::ip::make_address("127.0.0.1"), server_.port});
  }
  EXPECT_EQ(Get("/?token=" + server_.token).first, 200) << "during the flood";
  flood.clear();
  // a server that accepts no more would leave the page's socket below waiting for ever
  ASSERT_EQ(Get("/?token=" + server_.token).first, 200) << "after the flood";
  websocket::stream<tcp::socket> ws(ioc);
  Open(ws);
  ReadUntil(
      ws, [](const json& m) { return m["type"] == "frame"; }, "frame");
  ::kill(server_.pid, SIGINT);
  EXPECT_EQ(testing_support::WaitQuarn(server_.pid), 130);
  server_.pid = -1;
  const std::string err = testing_support::Slurp(dir_ / "stderr.txt");
  const std::size_t told = err.find("cannot accept a connection");
  EXPECT_NE(told, std::string::npos) << err;
  EXPECT_EQ(err.find("cannot accept a connection", told + 1), std::string::npos) << err;
}

// Connections that send no request are held 64 at a time, whatever the limit of open files.
TEST_F(LiveTest, IdleConnectionsWithoutATokenAreBounded) {
  Start();
  ASSERT_EQ(Get("/?token=" + server_.token).first, 200);
  const std::size_t before = OpenFiles();
  net::io_context ioc;
  std::vector<tcp::socket> flood;
  for (int i = 0; i < 300; ++i) {
    flood.emplace_back(ioc);
    flood.back().connect({net::ip::make_address("127.0.0.1"), server_.port});
  }
  EXPECT_EQ(Get("/?token=" + server_.token).first, 200);  // by then every idle one was accepted
  EXPECT_LE(OpenFiles(), before + 64);
  EXPECT_GE(OpenFiles(), before + 32);
}

// Writes `count` messages made by `message(i)`, reading nothing back. Once the server takes no
// more (it stops reading a page whose replies pile up, so the page's own writes would wait), the
// page is closed and opened again. Returns how many times it opened.
int Flood(const std::function<void(websocket::stream<tcp::socket>&)>& open, int count,
          const std::function<std::string(int)>& message) {
  net::io_context ioc;
  int opened = 0;
  for (int i = 0; i < count;) {
    websocket::stream<tcp::socket> ws(ioc);
    open(ws);
    ++opened;
    ws.next_layer().non_blocking(true);
    beast::error_code ec;
    for (; i < count && !ec; ++i) ws.write(net::buffer(message(i)), ec);
    if (ec && ec != net::error::would_block && ec != net::error::try_again) ADD_FAILURE() << ec.message();
  }
  return opened;
}

// A page that sends what it should not, as fast as it can, and reads nothing, grows the process
// by a bounded amount: a million malformed messages, and 50,000 throttles to vessels that are not
// there (each a different name). Its sending waits once its replies pile up. A page that opens
// afterwards is sent a bounded history.
TEST_F(LiveTest, WhatAPageSendsCannotGrowTheProcess) {
  if (kSanitized) GTEST_SKIP() << "resident sizes under the sanitizers say nothing of what the server holds";
  Start(0, {"--warp", "max"});
  net::io_context ioc;
  {
    websocket::stream<tcp::socket> ws(ioc);
    Open(ws);
    ReadUntil(
        ws, [](const json& m) { return m["type"] == "state" && m["t"].get<double>() > 1; }, "t > 1 s");
  }
  const long before = ResidentKb();
  auto open = [this](websocket::stream<tcp::socket>& ws) { Open(ws); };
  const int bad = Flood(open, 1000000, [](int i) { return "not json " + std::to_string(i); });
  const long after_bad = ResidentKb();
  const int throttles = Flood(
      open, 50000, [](int i) { return R"({"cmd":"throttle","level":0.5,"vessel":"V)" + std::to_string(i) + "\"}"; });
  const long after = ResidentKb();
  std::printf(
      "resident: %ld kB at first, %ld kB after a million malformed messages (%d connections), %ld kB after "
      "50,000 throttles to no vessel (%d connections), %ld kB at the most\n",
      before, after_bad, bad, after, throttles, ResidentKb("VmHWM:"));
  EXPECT_GT(bad, 1) << "the server never stopped reading a page that read nothing";
  EXPECT_LT(after - before, 16 * 1024);

  // a page opening now is sent what it needs and the newest events, not all of them
  websocket::stream<tcp::socket> ws(ioc);
  Open(ws);
  std::size_t bytes = 0;
  ReadUntil(
      ws,
      [&](const json& m) {
        bytes += m.dump().size();
        return m["type"] == "frame";
      },
      "frame");
  EXPECT_LT(bytes, 2u << 20);
}

// Presses are recorded for live.keys up to a bound (100,000 commands); past it a key is refused
// with the reason, and live.keys holds what was taken.
TEST_F(LiveTest, KeyPressesAreRecordedUpToABound) {
  if (kSanitized) GTEST_SKIP() << "resident sizes under the sanitizers say nothing of what the server holds";
  // at real time, so that what the flight itself records in these seconds stays small beside it
  Start(0, {});
  net::io_context ioc;
  websocket::stream<tcp::socket> ws(ioc);
  Open(ws);
  ReadUntil(
      ws, [](const json& m) { return m["type"] == "state"; }, "state");
  const long before = ResidentKb();
  // in batches, each ended by a command the world answers once it has applied those before it
  std::string refused;
  int presses = 0;
  while (refused.empty() && presses < 60000) {
    for (int i = 0; i < 400; ++i, ++presses) {
      ws.write(net::buffer(std::string(R"({"cmd":"down","key":"G"})")));
      ws.write(net::buffer(std::string(R"({"cmd":"up","key":"G"})")));
    }
    ws.write(net::buffer(std::string(R"({"cmd":"focus","vessel":"Nobody"})")));
    ReadUntil(
        ws,
        [&](const json& m) {
          const std::string text = m["type"] == "error" ? m.value("text", "") : "";
          if (!text.empty() && text.find("Nobody") == std::string::npos) refused = text;
          return !text.empty();
        },
        "the world's answer");
  }
  EXPECT_NE(refused.find("recorded the most commands it keeps (100000)"), std::string::npos) << refused;
  const long after = ResidentKb();
  std::printf("resident: %ld kB at first, %ld kB after %d presses\n", before, after, presses);
  EXPECT_LT(after - before, 24 * 1024);
  ::kill(server_.pid, SIGINT);
  EXPECT_EQ(testing_support::WaitQuarn(server_.pid), 130);
  server_.pid = -1;
  // every press taken: the key, and its hold where a step came between its going down and up
  std::size_t keys = 0;
  for (const std::string& line : testing_support::LinesOf(testing_support::Slurp(dir_ / "out" / "live.keys")))
    keys += line.find(" key G") != std::string::npos;
  EXPECT_EQ(keys, 50000u);
}

}  // namespace

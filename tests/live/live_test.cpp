// quarn live as a service on this machine: it listens on the loopback address only, answers only
// requests that carry its token, takes WebSockets only from its own page's origin, survives what
// a page may send, and a stop signal ends it with every output written.
#include <gtest/gtest.h>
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
#include "live_hub.h"

namespace {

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

  // Starts quarn live and reads the address it prints.
  void Start() {
    const std::string scenario = std::string(QUARN_SOURCE_DIR) + "/data/scenarios/heatshield_drop.scn";
    server_.pid = testing_support::StartQuarn(dir_, {"live", scenario, "--port", "0", "--out", "out"}, QUARN_EXE);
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

  // A GET of `target` with `host` as its Host header: the status and the body.
  std::pair<int, std::string> Get(const std::string& target, const std::string& host = "") {
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), server_.port});
    http::request<http::empty_body> req(http::verb::get, target, 11);
    req.set(http::field::host, host.empty() ? Host() : host);
    http::write(socket, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return {static_cast<int>(res.result_int()), res.body()};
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

  // Reads messages until one satisfies `done`; fails after `limit` of them.
  json ReadUntil(websocket::stream<tcp::socket>& ws, const std::function<bool(const json&)>& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      beast::flat_buffer buffer;
      ws.read(buffer);
      json m = json::parse(beast::buffers_to_string(buffer.data()));
      if (done(m)) return m;
    }
    ADD_FAILURE() << "no such message in " << limit;
    return json();
  }

  fs::path dir_;
  Server server_;
};

// A page that takes its messages slowly is sent the newest state and frame, never a backlog, and
// every vessel's geometry and every event all the same, before the frames.
TEST(LiveHub, SlowPagesGetTheNewestFrameAndEveryVessel) {
  live::LiveHub hub;
  const int first = hub.Join(), second = hub.Join();
  EXPECT_TRUE(hub.Drives(first));
  EXPECT_FALSE(hub.Drives(second));
  live::LiveHub::Cursor slow;
  hub.Append("vessel 0");
  for (int i = 0; i < 100; ++i) {
    hub.SetFrame("frame " + std::to_string(i));
    hub.SetState("state " + std::to_string(i));
  }
  hub.Append("vessel 1");
  std::vector<std::string> got;
  while (live::LiveMessage m = hub.Next(slow, second)) got.push_back(*m);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0], "vessel 0");
  EXPECT_EQ(got[1], "vessel 1");
  EXPECT_NE(got[2].find("\"driver\":" + std::to_string(first)), std::string::npos);  // the roster
  EXPECT_EQ(got[3], "state 99");
  EXPECT_EQ(got[4], "frame 99");

  // only the driver's commands reach the world; when it leaves, its keys are let go and the
  // next page drives
  live::LiveCommand c;
  c.kind = live::LiveCommand::Pause;
  c.page = second;
  EXPECT_FALSE(hub.Push(c));
  hub.Leave(first);
  EXPECT_TRUE(hub.Drives(second));
  EXPECT_TRUE(hub.Push(c));
  const std::vector<live::LiveCommand> commands = hub.TakeCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].kind, live::LiveCommand::Release);
  EXPECT_EQ(commands[0].page, first);
  EXPECT_EQ(commands[1].kind, live::LiveCommand::Pause);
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
  EXPECT_EQ(Get("/?token=" + server_.token, "quarn.example:" + std::to_string(server_.port)).first, 403);
  const auto page = Get("/?token=" + server_.token);
  EXPECT_EQ(page.first, 200);
  EXPECT_NE(page.second.find("heatshield_drop"), std::string::npos);
  EXPECT_EQ(Get("/elsewhere?token=" + server_.token).first, 404);

  // the WebSocket: only from the page's origin, and only with the token
  const std::string with_token = "/live?token=" + server_.token;
  for (const auto& [origin, target] : {std::pair<std::string, std::string>{"http://quarn.example", with_token},
                                       {"http://127.0.0.1:" + std::to_string(server_.port + 1), with_token},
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
  ReadUntil(ws, [&](const json& m) {
    EXPECT_TRUE(m["type"] != "frame" || geometry) << "a frame before any geometry";
    geometry |= m["type"] == "vessel";
    return m["type"] == "frame";
  });
  for (const char* bad : {"not json", "[]", R"({"cmd":"down","key":"F1"})", R"({"cmd":"save","name":"../x"})",
                          R"({"cmd":"save","name":"/etc/passwd"})", R"({"cmd":"throttle","vessel":"X","level":2})",
                          R"({"cmd":"warp","x":-1})", R"({"cmd":"explode"})"}) {
    ws.write(net::buffer(std::string(bad)));
    ReadUntil(ws, [](const json& m) { return m["type"] == "error"; });
  }
  // as fast as it goes, a save into the output folder, then a stop signal
  ws.write(net::buffer(std::string(R"({"cmd":"warp","x":0})")));
  ReadUntil(
      ws, [](const json& m) { return m["type"] == "state" && m["t"].get<double>() > 20; }, 100000);
  ws.write(net::buffer(std::string(R"({"cmd":"save","name":"middle"})")));
  ReadUntil(ws, [](const json& m) { return m["type"] == "notice"; });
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
}

}  // namespace

// The network's side of `quarn live`: one page and its WebSocket, served on the loopback address
// only, on a thread of its own. Every request must carry the session's token (an unguessable
// number printed with the page's address); the page's Host must be the loopback address, and a
// WebSocket must come from the page's own origin. Pages are sent what the hub holds, as fast as
// each takes it; their commands go to the hub.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "live_hub.h"

namespace live {

class LiveServer {
 public:
  // Listens on 127.0.0.1:port (0: a free port the system picks). Throws HostError (69) if it
  // cannot, or if no random token can be had.
  LiveServer(LiveHub& hub, unsigned short port);
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  unsigned short Port() const;
  // The page's address with its token.
  std::string Url() const;
  // The page served at "/" (set before Start).
  void SetPage(std::string html);
  // Starts serving, on the network's thread.
  void Start();
  // Lets the pages have what is left (for at most `grace`), closes them and ends the thread.
  void Stop(std::chrono::milliseconds grace);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// A token of 32 random bytes from the system's generator, as 64 hex digits. Throws HostError
// (69) if the generator fails.
std::string RandomToken();

}  // namespace live

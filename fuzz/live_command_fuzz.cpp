// The live page's messages: whatever a page sends is read or refused, a command read keeps to its
// ranges, and the answer to one refused is valid JSON in valid UTF-8 (a browser drops a socket
// that sends anything else).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "key_script.h"
#include "live_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  live::LiveCommand c;
  std::string error;
  if (!live::ParseLiveCommand(text, c, error)) {
    // throws, and so fails, on text that is not JSON or not UTF-8
    const nlohmann::json reply = nlohmann::json::parse(live::ErrorMessage(c, error));
    if (reply["type"] != "error" || c.cmd.size() > 64) std::abort();
    return 0;
  }
  using K = live::LiveCommand;
  const bool key = c.kind == K::KeyDown || c.kind == K::KeyUp;
  if (key && host::KeyCode(c.name) != c.key) std::abort();
  if (c.kind == K::Throttle && !(c.value >= 0 && c.value <= 1)) std::abort();
  if (c.kind == K::Warp && !(c.value >= 0 && std::isfinite(c.value))) std::abort();
  if (c.kind == K::Save && (c.name.size() < 5 || c.name.find('/') != std::string::npos || c.name.front() == '.' ||
                            c.name.compare(c.name.size() - 4, 4, ".scn") != 0))
    std::abort();
  return 0;
}

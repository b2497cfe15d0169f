// The commands a live page sends, read from its JSON messages. Every message is untrusted: it is
// checked here, on the network's thread, before anything reaches the world.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace live {

struct LiveCommand {
  enum Kind {
    KeyDown,
    KeyUp,
    Release,
    Focus,
    Throttle,
    Pause,
    Resume,
    Step,
    Warp,
    Save,
    Stop,
    Drive,
    Start
  } kind = Pause;
  std::string cmd;   // the command's name as sent (its first 64 bytes), even for one refused
  int key = 0;       // KeyDown, KeyUp: scan code
  std::string name;  // KeyDown, KeyUp: the key's name; Focus, Throttle: vessel; Save: file name
  double value = 0;  // Throttle: level 0..1; Warp: factor, 0 for as fast as it goes
  int page = 0;      // who sent it
  std::chrono::steady_clock::time_point received{};  // when the hub took it
};

// Reads one message: {"cmd": "down"|"up", "key": NAME} (the key scripts' names: A-Z, 0-9,
// Num0-Num9, Shift, RShift, Ctrl, RCtrl), {"cmd": "release"}, {"cmd": "focus", "vessel": V},
// {"cmd": "throttle", "vessel": V, "level": L}, {"cmd": "start"|"pause"|"resume"|"step"|"stop"|"drive"},
// {"cmd": "warp", "x": X} (0: as fast as it goes), {"cmd": "save", "name": FILE} (a plain file
// name; ".scn" is added when it has no such ending). False, with what was wrong, for anything else.
bool ParseLiveCommand(std::string_view text, LiveCommand& command, std::string& error);

// The answer to a command that could not be taken: {"type": "error", "cmd": CMD, "text": TEXT},
// "cmd" as the command named itself (absent when it did not).
std::string ErrorMessage(const LiveCommand& command, const std::string& text);

// The longest start of `s` of at most `bytes` bytes that ends on a whole UTF-8 character.
std::string_view Utf8Prefix(std::string_view s, std::size_t bytes);

}  // namespace live

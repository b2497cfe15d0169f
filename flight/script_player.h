// Plays a key script into a world: each command at the first step boundary at or after its time.
#pragma once

#include <cstddef>
#include <string>

#include "key_script.h"
#include "world.h"

namespace flight {

// Applies one command now, as a script would (a live session's commands go the same way): a
// key to the focus or a named vessel, a hold, a throttle, a focus, a save below `save_dir`.
// `where` names the command's origin in warnings. Throws HostError (73) if a save cannot be
// written.
void ApplyKeyCommand(host::World& world, const host::KeyCommand& c, const std::string& save_dir,
                     const std::string& where);

class ScriptPlayer {
 public:
  // Saves land below `save_dir` (the reader has refused paths that would leave it).
  ScriptPlayer(const host::KeyScript& script, std::string save_dir) : script_(script), save_dir_(std::move(save_dir)) {}

  // Applies every command due at the world's time, in script order. A command that names a
  // vessel which does not exist at that moment is reported as a warning event and skipped.
  // Throws HostError (73) if a save cannot be written.
  void ApplyDue(host::World& world);

  // Commands not applied yet (those after the end of the run).
  std::size_t Remaining() const { return script_.commands.size() - next_; }

 private:
  const host::KeyScript& script_;
  std::string save_dir_;
  std::size_t next_ = 0;
};

}  // namespace flight

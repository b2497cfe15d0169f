// replay.html: the run in 3-D, one self-contained page with the 3-D library and the run's
// geometry and frames inline, so that it opens from disk offline.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "events.h"
#include "replay_recorder.h"

namespace app {

struct ReplayInput {
  std::string scenario;                      // its name, the page's title
  double end_time = 0;                       // s since the start
  const ReplayRecorder* recorder = nullptr;  // its frames and events
};

// The data block of the page: one JSON object without '<'.
std::string ReplayData(const ReplayInput& in);

// The whole page.
std::string ReplayHtml(const ReplayInput& in);
// The page written to path as it is assembled, without joining it first. Throws HostError (73).
void WriteReplayHtml(const std::string& path, const ReplayInput& in);

}  // namespace app

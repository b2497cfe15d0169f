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

// The frames the page carries: every frame whose state cannot be told, within what the eye
// sees, from its neighbours' by interpolation (position to a few cm near the ground, attitude
// to half a degree, animation states, thrust levels), the first and last, and every frame
// where a vessel comes or goes. Tolerances grow until at most `max_frames` remain; what no
// tolerance lets go is thinned evenly to that many.
std::vector<std::size_t> KeptFrames(const std::vector<ReplayFrame>& frames, std::size_t max_frames);

// A vessel's geometry as the page reads it (one JSON object), appended.
void AppendGeometryJson(std::string& out, const ReplayGeometry& g);

// One frame as the page's drawing takes it, {t, sun, earth, vessels: [{vessel, name, pos, q,
// alt, speed, anims, thrust, streams, areas, refs, meshes, parent}]}, appended; `geometries`
// are those its vessel indices refer to.
void AppendFrameJson(std::string& out, const ReplayFrame& f, const std::vector<ReplayGeometry>& geometries);

// The data block of the page: one JSON object without '<'.
std::string ReplayData(const ReplayInput& in);

// The whole page.
std::string ReplayHtml(const ReplayInput& in);

}  // namespace app

// replay.html: the run in 3-D, one self-contained page with the 3-D library and the run's
// geometry and frames inline, so that it opens from disk offline.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "events.h"
#include "moment.h"
#include "replay_recorder.h"

namespace outputs {

struct ReplayInput {
  std::string scenario;                      // its name, the page's title
  double end_time = 0;                       // s since the start
  const ReplayRecorder* recorder = nullptr;  // its frames and events
  std::string outcome;                       // against the scenario's goal, one JSON object; empty: none
  std::vector<Moment> moments;               // the flight's moments in words, in time order
};

// A vessel's geometry as the page reads it (one JSON object), appended.
void AppendGeometryJson(std::string& out, const ReplayGeometry& g);

// One frame as the page's drawing takes it, {t, sun, earth, vessels: [{vessel, name, pos, q,
// alt, speed, anims, thrust, streams, areas, refs, meshes, parent, flight, navmodes}]}, appended;
// `geometries` are those its vessel indices refer to. `flight` holds the values FlightDataJson
// names.
void AppendFrameJson(std::string& out, const ReplayFrame& f, const std::vector<ReplayGeometry>& geometries);

// The names of a frame's flight data, in order (kFlightData), as a JSON array.
std::string FlightDataJson();

// The data block of the page: one JSON object without '<'.
std::string ReplayData(const ReplayInput& in);

// The whole page.
std::string ReplayHtml(const ReplayInput& in);
// The page written to path as it is assembled, without joining it first. Throws HostError (73).
void WriteReplayHtml(const std::string& path, const ReplayInput& in);

}  // namespace outputs

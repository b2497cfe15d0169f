// What the 3-D replay draws: each vessel's set-up once (ReplayGeometry) and, at every sample
// time, one frame of every vessel's state (ReplayFrame). A frame stands on its own, so frames
// can be written to a page at the end of a run or sent one by one as the world runs.
//
// Positions and attitudes are in the frame of the planet the run is about (the reference body
// of the first vessel): body-fixed, rotating with it, host axes (x toward the prime meridian,
// y the north pole). Vessel-frame quantities keep the host's own axes and units.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "events.h"
#include "flight_observer.h"
#include "replay_frame.h"
#include "replay_thinning.h"
#include "world.h"

namespace outputs {

// One animation component with its transform, as the host applies it: a rotation turns by
// angle x progress about `axis` through `ref` (right-hand rule), a translation moves by
// shift x progress, a scale scales about `ref`; progress runs 0..1 while the animation's
// state runs state0..state1. A child is moved by its parent's transform after its own.
struct ReplayComponent {
  std::size_t animation = 0;
  int parent = -1;  // index among the vessel's components, -1 for none
  char type = 'r';  // 'r' rotation, 't' translation, 's' scale
  double state0 = 0, state1 = 1;
  VECTOR3 ref{0, 0, 0};
  VECTOR3 vec{0, 0, 0};  // rotation axis, translation shift or scale factors
  double angle = 0;      // rotation at progress 1, rad
  unsigned mesh = 0;
  std::vector<unsigned> groups;  // mesh groups it moves; empty: it only carries its children
};

struct ReplayThruster {
  VECTOR3 pos{0, 0, 0}, dir{0, 0, 1};
  double max_thrust = 0;  // N
};

// An exhaust plume or a particle stream: where it leaves and which way (vessel frame), its
// size, and where its level comes from.
struct ReplayPlume {
  int thruster = -1;  // level of this thruster, or (-1) its own level in the frame
  VECTOR3 pos{0, 0, 0}, dir{0, 0, -1};
  double length = 0, width = 0;  // m
  bool stream = false;           // a particle stream rather than an exhaust
  bool glows = true;             // emissive (a flame) rather than lit (smoke)
};

struct ReplayAttachment {
  VECTOR3 pos{0, 0, 0}, dir{0, 0, 1}, rot{0, 1, 0};
  std::string id;
  bool toparent = false;
};

struct ReplayAirfoil {
  VECTOR3 ref{0, 0, 0};
  double area = 0, chord = 0;  // at the set-up
};

struct ReplayMesh {
  std::string name;
  VECTOR3 offset{0, 0, 0};
};

// A vessel's set-up as the host knows it after its creation.
struct ReplayGeometry {
  std::string vessel, class_name;
  double size = 1;                  // m
  double propellant_max = 0;        // kg, its tanks full
  std::vector<int> main;            // its main thruster group's thrusters
  VECTOR3 cross_sections{1, 1, 1};  // m^2, along x, y, z
  std::vector<VECTOR3> touchdown;   // the first three define its base
  std::vector<ReplayThruster> thrusters;
  std::vector<ReplayPlume> plumes;  // exhausts, then streams
  std::vector<ReplayAttachment> attachments;
  std::vector<ReplayAirfoil> airfoils;
  std::vector<ReplayMesh> meshes;
  std::vector<double> default_states;  // one per animation
  std::vector<ReplayComponent> components;
};

// The planet the replay is drawn around.
struct ReplayPlanet {
  std::string name;
  double radius = 0;  // m
};

class TelemetrySampler;

class ReplayRecorder : public FlightObserver {
 public:
  explicit ReplayRecorder(std::size_t max_frames = ReplayThinner::kMaxFrames) : thinner_(max_frames) {}

  // A frame at every sample of the flight; vessels seen for the first time get their geometry
  // first.
  void OnSample(host::World& world) override { Sample(world); }
  // Takes the flight data from what the sampler read at the same moment, if it read it.
  void ReadAfter(const TelemetrySampler* sampler) { sampler_ = sampler; }
  // What happened, for the page's markers; configuration changes are left out, as the frames
  // show them.
  void OnEvent(host::World& /*world*/, const host::Event& e) override { Record(e); }
  void Record(const host::Event& e);
  // Takes a frame now, whatever the time, and hands it to the thinner. The frame returned is
  // the recorder's until the next sample.
  const ReplayFrame& Sample(host::World& world);
  // Takes a frame now into `f` without keeping it (a live stream's); new vessels get their
  // geometry all the same.
  void Take(host::World& world, ReplayFrame& f);

  const ReplayPlanet& Planet() const { return planet_; }
  // The date of the first frame, a modified Julian date (0 before any).
  double StartMjd() const { return start_mjd_; }
  const std::vector<ReplayGeometry>& Geometries() const { return geometries_; }
  // The frames kept of those taken so far (the page's), in bounded memory.
  const ReplayThinner& Thinned() const { return thinner_; }
  const std::vector<host::Event>& Events() const { return events_; }

 private:
  std::size_t GeometryOf(host::Vessel& v);

  ReplayPlanet planet_;
  double start_mjd_ = 0;
  host::Body* body_ = nullptr;
  std::vector<ReplayGeometry> geometries_;
  // the geometry of each vessel seen, by its slot and generation: a vessel created later under
  // a name that was used before is a vessel of its own
  struct Known {
    unsigned slot, generation;
    std::size_t geometry;
  };
  std::vector<Known> known_;
  const TelemetrySampler* sampler_ = nullptr;
  ReplayFrame frame_;  // storage for the next frame, that of frames let go
  ReplayThinner thinner_;
  std::vector<host::Event> events_;
};

// Builds a vessel's geometry from its host record.
ReplayGeometry GeometryOf(const host::Vessel& v);

// The quaternion (x, y, z, w) of a rotation matrix.
void QuaternionOf(const MATRIX3& R, double q[4]);

}  // namespace outputs

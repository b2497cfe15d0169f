/*
 * Turns the host's world into replay data: GeometryOf builds a vessel's set-up once per slot and
 * generation, and Take samples every vessel that has an interface into a frame in the planet's
 * body-fixed frame. Sample fills frame_, hands it to the thinner, and frame_ then holds whatever
 * storage the thinner gives back. The planet is fixed by the first Take that finds a vessel with a
 * reference body, and the start date by the first frame; neither changes once set. Events other
 * than "config" are kept in arrival order for the page's markers.
 */
#include "replay_recorder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "kinematics.h"
#include "math3.h"
#include "recorders.h"
#include "telemetry.h"
#include "thrust.h"

namespace outputs {

namespace {

// Linear search by pointer identity; -1 when no entry holds item, which is how a plume or
// main-group entry with no matching thruster gets -1.
template <typename T>
int IndexOf(const std::vector<std::unique_ptr<T>>& list, const T* item) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == item) return static_cast<int>(i);
  return -1;
}

// A stream whose level the frames carry themselves, rather than its thruster's.
bool OwnLevel(const host::ParticleStreamRecord& s) { return s.level || !s.thruster; }

// A zero vector stays zero instead of dividing by zero, so a degenerate direction reaches the page
// as "none".
VECTOR3 UnitOr0(const VECTOR3& v) {
  double l = length(v);
  return l > 0 ? v / l : VECTOR3{0, 0, 0};
}

}  // namespace

// Each branch divides by an s built from the largest term, so s never nears zero; e.g. a half turn
// about y (m11 = m33 = -1, m22 = 1) has trace -1, takes the third branch with s = 2 * sqrt(4) = 4,
// and gives y = 1, x = z = w = 0.
void QuaternionOf(const MATRIX3& R, double q[4]) {
  // the largest of the four squares first, for accuracy at every angle
  const double tr = R.m11 + R.m22 + R.m33;
  double x, y, z, w;
  if (tr > 0) {
    double s = 2 * std::sqrt(tr + 1);
    w = s / 4, x = (R.m32 - R.m23) / s, y = (R.m13 - R.m31) / s, z = (R.m21 - R.m12) / s;
  } else if (R.m11 > R.m22 && R.m11 > R.m33) {
    double s = 2 * std::sqrt(1 + R.m11 - R.m22 - R.m33);
    w = (R.m32 - R.m23) / s, x = s / 4, y = (R.m12 + R.m21) / s, z = (R.m13 + R.m31) / s;
  } else if (R.m22 > R.m33) {
    double s = 2 * std::sqrt(1 + R.m22 - R.m11 - R.m33);
    w = (R.m13 - R.m31) / s, x = (R.m12 + R.m21) / s, y = s / 4, z = (R.m23 + R.m32) / s;
  } else {
    double s = 2 * std::sqrt(1 + R.m33 - R.m11 - R.m22);
    w = (R.m21 - R.m12) / s, x = (R.m13 + R.m31) / s, y = (R.m23 + R.m32) / s, z = s / 4;
  }
  // one sign for one rotation, so that samples compare and interpolate
  double sign = w < 0 ? -1 : 1;
  q[0] = sign * x, q[1] = sign * y, q[2] = sign * z, q[3] = sign * w;
}

// Reads only the configuration; every thruster index it stores is a position in c.thrusters.
ReplayGeometry GeometryOf(const host::Vessel& v) {
  const host::VesselConfig& c = v.config;
  ReplayGeometry g;
  g.vessel = v.name;
  g.class_name = v.class_name;
  g.size = c.size;
  g.cross_sections = c.cross_sections;
  for (const TOUCHDOWNVTX& p : c.touchdown) g.touchdown.push_back(p.pos);
  for (const auto& th : c.thrusters) g.thrusters.push_back({th->pos, UnitOr0(th->dir), th->max_thrust});
  for (const auto& p : c.propellants) g.propellant_max += p->max_mass;
  for (const auto& grp : c.groups)
    if (grp->type == THGROUP_MAIN)
      for (const host::ThrusterRecord* th : grp->thrusters) g.main.push_back(IndexOf(c.thrusters, th));
  for (const host::ExhaustRecord& e : c.exhausts) {
    ReplayPlume p;
    p.thruster = IndexOf(c.thrusters, e.thruster);
    // an exhaust at its thruster leaves against the thrust
    p.pos = e.at_thruster && e.thruster ? e.thruster->pos : e.pos;
    p.dir = UnitOr0(e.at_thruster && e.thruster ? -e.thruster->dir : e.dir);
    p.length = e.lscale;
    p.width = e.wscale;
    g.plumes.push_back(p);
  }
  for (const auto& s : c.streams) {
    ReplayPlume p;
    p.stream = true;
    // A stream with its own level gets -1, and its level then travels in each frame's `streams`,
    // in stream order, which is why Take pushes only OwnLevel streams.
    p.thruster = OwnLevel(*s) ? -1 : IndexOf(c.thrusters, s->thruster);
    p.pos = s->pos;
    p.dir = UnitOr0(s->dir);
    // a stream reaches about as far as its particles travel in their lifetime
    p.glows = !s->has_spec || s->spec.ltype == PARTICLESTREAMSPEC::EMISSIVE;
    p.width = s->has_spec ? s->spec.srcsize : 1;
    // (v0 + growthrate) * lifetime, e.g. v0 20 m/s, growthrate 2, lifetime 3 s gives 66 m; without
    // a spec, 1 m.
    p.length = s->has_spec ? s->spec.v0 * s->spec.lifetime + s->spec.growthrate * s->spec.lifetime : 1;
    g.plumes.push_back(p);
  }
  for (const auto& a : c.attachments) g.attachments.push_back({a->pos, a->dir, a->rot, a->id, a->toparent});
  for (const auto& a : c.airfoils) g.airfoils.push_back({a->ref, a->area, a->chord});
  for (const host::MeshRecord& m : c.meshes) g.meshes.push_back({m.name, m.offset});

  // components numbered animation by animation, in the order they were added
  std::vector<const host::AnimationComponentRecord*> order;
  for (const auto& a : c.animations)
    for (const auto& k : a->components) order.push_back(k.get());
  for (std::size_t ai = 0; ai < c.animations.size(); ++ai) {
    g.default_states.push_back(c.animations[ai]->default_state);
    for (const auto& k : c.animations[ai]->components) {
      ReplayComponent rc;
      rc.animation = ai;
      auto parent = std::find(order.begin(), order.end(), k->parent);
      // A parent that is null or not among this vessel's components becomes -1.
      rc.parent = k->parent && parent != order.end() ? static_cast<int>(parent - order.begin()) : -1;
      rc.state0 = k->state0;
      rc.state1 = k->state1;
      const MGROUP_TRANSFORM* t = k->transform;
      if (t) {
        rc.mesh = t->mesh;
        if (t->grp) rc.groups.assign(t->grp, t->grp + t->ngrp);
        switch (t->Type()) {
          case MGROUP_TRANSFORM::ROTATE: {
            auto* r = static_cast<const MGROUP_ROTATE*>(t);
            rc.type = 'r', rc.ref = r->ref, rc.vec = UnitOr0(r->axis), rc.angle = r->angle;
            break;
          }
          case MGROUP_TRANSFORM::TRANSLATE:
            rc.type = 't', rc.vec = static_cast<const MGROUP_TRANSLATE*>(t)->shift;
            break;
          case MGROUP_TRANSFORM::SCALE: {
            auto* s = static_cast<const MGROUP_SCALE*>(t);
            rc.type = 's', rc.ref = s->ref, rc.vec = s->scale;
            break;
          }
          default:  // moves nothing: a scale by one
            rc.type = 's', rc.vec = {1, 1, 1};
        }
      }
      g.components.push_back(rc);
    }
  }
  return g;
}

// Linear search of known_; a new slot and generation appends its geometry, and since geometries_
// only grows, every index handed out stays valid.
std::size_t ReplayRecorder::GeometryOf(host::Vessel& v) {
  for (const Known& k : known_)
    if (k.slot == v.slot && k.generation == v.generation) return k.geometry;
  geometries_.push_back(outputs::GeometryOf(v));
  known_.push_back({v.slot, v.generation, geometries_.size() - 1});
  return geometries_.size() - 1;
}

void ReplayRecorder::Record(const host::Event& e) {
  if (e.event != "config") events_.push_back(e);
}

const ReplayFrame& ReplayRecorder::Sample(host::World& world) {
  Take(world, frame_);
  thinner_.Add(std::move(frame_));  // frame_ keeps storage of frames let go: a run at rest allocates nothing here
  return thinner_.Latest();
}

void ReplayRecorder::Take(host::World& world, ReplayFrame& f) {
  const std::size_t count = world.VesselCount();
  // The planet is chosen once: the reference body of the first vessel, by index, that has one.
  if (!body_) {
    for (std::size_t i = 0; i < count; ++i)
      if (host::Vessel* v = world.VesselByIndex(i); v && v->state.kin.ref) {
        body_ = v->state.kin.ref;
        planet_ = {body_->name, body_->radius};
        break;
      }
  }
  f.t = world.SimTime();
  // The date at sim time zero: e.g. Mjd 51544.5 at t = 43200 s gives 51544.0.
  if (start_mjd_ == 0) start_mjd_ = world.Mjd() - f.t / 86400;
  // Without a body, identity and the origin leave positions and attitudes in global terms.
  const MATRIX3 O = body_ ? body_->Orientation() : host::Identity3();
  const VECTOR3 centre = body_ ? body_->pos : VECTOR3{0, 0, 0};
  auto direction = [&](std::string_view name) {
    for (host::Body& b : world.Bodies())
      if (b.name == name) return &b != body_ ? UnitOr0(host::TMul(O, b.pos - centre)) : VECTOR3{0, 0, 0};
    return VECTOR3{0, 0, 0};
  };
  f.sun = direction("Sun");
  f.earth = direction("Earth");

  // Column indices looked up once per process, as kFlightData never changes.
  static const std::array<std::size_t, kFlightDataCount> flight_columns = [] {
    std::array<std::size_t, kFlightDataCount> columns{};
    for (std::size_t k = 0; k < kFlightDataCount; ++k) columns[k] = TelemetryColumn(kFlightData[k]);
    return columns;
  }();
  TelemetryValues values{};
  std::size_t used = 0;
  // `used` counts states written; existing entries are overwritten in place so their vectors keep
  // their storage, and the resize below drops those left from a frame with more vessels.
  for (std::size_t i = 0; i < count; ++i) {
    host::Vessel* v = world.VesselByIndex(i);
    if (!v || !v->iface) continue;
    if (used == f.vessels.size()) f.vessels.emplace_back();
    ReplayVesselState& s = f.vessels[used++];
    // May append a geometry for a vessel seen the first time.
    s.vessel = GeometryOf(*v);
    s.pos = host::TMul(O, host::GlobalPos(*v) - centre);
    QuaternionOf(host::Mul(host::Transpose(O), v->state.kin.R), s.q);
    s.alt = v->iface->GetAltitude(ALTMODE_GROUND);
    s.airspeed = v->iface->GetAirspeed();
    const host::VesselConfig& c = v->config;
    s.anims.clear();
    for (const auto& a : c.animations) s.anims.push_back(a->state);
    s.thrust.clear();
    for (const auto& th : c.thrusters) s.thrust.push_back(host::EffectiveLevel(*th));
    s.streams.clear();
    for (const auto& st : c.streams)
      if (OwnLevel(*st)) s.streams.push_back(st->Level());
    s.areas.clear();
    s.refs.clear();
    for (const auto& a : c.airfoils) {
      s.areas.push_back(a->area);
      s.refs.insert(s.refs.end(), {a->ref.x, a->ref.y, a->ref.z});
    }
    s.meshes.clear();
    for (const host::MeshRecord& m : c.meshes) s.meshes.push_back(m.present ? m.visibility : -1);
    s.parent = -1;
    for (const auto& a : c.attachments)
      if (a->toparent && a->peer && a->peer->owner) s.parent = static_cast<int>(GeometryOf(*a->peer->owner));
    // the flight data as telemetry has it
    const TelemetryValues* read = sampler_ ? sampler_->Reading(*v, f.t) : nullptr;
    if (!read) {
      ReadTelemetry(*v, values);
      read = &values;
    }
    for (std::size_t k = 0; k < kFlightDataCount; ++k) s.flight[k] = (*read)[flight_columns[k]];
    s.navmodes = 0;
    // Bit m is set for each navigation mode m that is on.
    for (int m = 0; m < static_cast<int>(std::size(v->state.navmode)); ++m)
      if (v->state.navmode[m]) s.navmodes |= 1 << m;
  }
  f.vessels.resize(used);
}

}  // namespace outputs

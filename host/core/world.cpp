/*
 * Holds the simulated world: bodies, vessels kept in reusable slots, the simulation time and date,
 * and the event log. A static pointer makes the latest world current for the oapi functions.
 * Handles pack a generation number and a slot, so a handle to a deleted vessel finds nothing even
 * after its slot is reused. A vessel is created by Instantiate, then ApplyStatus, and receives
 * clbkPostCreation at FinishCreation or the next Step. Deletion unlinks the vessel and drops it
 * from order_, and Prune destroys its object once no step is running.
 */
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "class_config.h"
#include "dynamics.h"
#include "hud.h"
#include "kinematics.h"
#include "math3.h"
#include "module_loader.h"
#include "native_vessel.h"

namespace host {

namespace {

// Each World saves the previous value in previous_ and restores it on destruction, so worlds
// stack.
World* g_current = nullptr;

// Vessel handles carry a generation so a stale handle finds nothing; body
// handles live in a separate range.
constexpr std::uint64_t kBodyTag = 1ull << 62;

}  // namespace

World* World::Current() { return g_current; }

World::World(WorldOptions options)
    : options_(std::move(options)),
      loader_(std::make_unique<ModuleLoader>(options_.config_dir, options_.module_dir)),
      bodies_(SolarSystem()),
      mjd_(options_.mjd),
      mjd_at_zero_(options_.mjd) {
  previous_ = g_current;
  g_current = this;
  // Bodies are put where they stand at the start date before any vessel is placed.
  UpdateBodies(bodies_, mjd_);
}

World::~World() {
  // Modules' objects go first, then their libraries.
  for (auto& v : slots_) {
    if (!v) continue;
    if (v->iface) {
      if (v->module)
        v->module->ovcExit(v->iface);
      else
        DestroyNativeVessel(v->iface);
    }
    v->iface = nullptr;
  }
  slots_.clear();
  loader_.reset();
  // The previous world is restored only if no newer world took over meanwhile.
  if (g_current == this) g_current = previous_;
}

Body* World::FindBody(const std::string& name) {
  for (Body& b : bodies_)
    if (b.name == name) return &b;
  return nullptr;
}

OBJHANDLE World::Handle(const Vessel& v) const {
  // Slot 3 with generation 5 gives (5 << 32) | 4. The +1 keeps slot 0 from producing a null
  // handle.
  return reinterpret_cast<OBJHANDLE>((static_cast<std::uint64_t>(v.generation) << 32) | (v.slot + 1));
}

OBJHANDLE World::BodyHandle(const Body& b) const {
  // Body handles are the index plus 1, tagged with bit 62, so Find rejects them and vessel handles
  // never carry the tag.
  return reinterpret_cast<OBJHANDLE>(kBodyTag | static_cast<std::uint64_t>(&b - bodies_.data() + 1));
}

Body* World::FindBodyByHandle(OBJHANDLE h) {
  auto raw = reinterpret_cast<std::uint64_t>(h);
  if (!(raw & kBodyTag)) return nullptr;
  std::uint64_t i = (raw & ~kBodyTag) - 1;
  return i < bodies_.size() ? &bodies_[i] : nullptr;
}

Vessel* World::Find(OBJHANDLE h) {
  auto raw = reinterpret_cast<std::uint64_t>(h);
  if (!raw || (raw & kBodyTag)) return nullptr;
  // The low 32 bits minus 1 give the slot. A handle whose generation differs from the slot's
  // current vessel, or whose vessel is dead, finds null.
  std::uint64_t slot = (raw & 0xffffffffu) - 1;
  auto gen = static_cast<unsigned>(raw >> 32);
  if (slot >= slots_.size() || !slots_[slot]) return nullptr;
  Vessel* v = slots_[slot].get();
  return v->alive && v->generation == gen ? v : nullptr;
}

Vessel* World::FindByName(const std::string& name) {
  // Only vessels in order_ are searched, so dead vessels awaiting Prune do not block their names.
  for (unsigned s : order_)
    if (slots_[s]->name == name) return slots_[s].get();
  return nullptr;
}

std::vector<Vessel*> World::Vessels() {
  std::vector<Vessel*> out;
  out.reserve(order_.size());
  for (unsigned s : order_) out.push_back(slots_[s].get());
  return out;
}

std::size_t World::VesselCount() const { return order_.size(); }

Vessel* World::VesselByIndex(std::size_t i) { return i < order_.size() ? slots_[order_[i]].get() : nullptr; }

Event World::MakeEvent(const std::string& event, const Vessel* v) const {
  Event e;
  StampEvent(e, event, v);
  return e;
}

// The vessel, altitude and airspeed are reset every time, but fields stay. Altitude and airspeed
// are filled only when the reference body has a sphere of influence.
void World::StampEvent(Event& e, const std::string& event, const Vessel* v) const {
  e.t = simt_;
  e.event = event;
  e.vessel.clear();
  e.near_body = false;
  e.alt = e.airspeed = 0;
  if (v) {
    e.vessel = v->name;
    const Body* b = v->state.kin.ref;
    if (b && b->soi > 0) {
      e.near_body = true;
      e.alt = Altitude(*v);
      e.airspeed = length(AirVelocity(*v));
    }
  }
}

void World::Warn(const Vessel* v, const std::string& message) {
  // The key is the vessel name, a newline and the message; a null vessel uses an empty name. A key
  // already present returns at once, so each pair is reported once.
  if (!warned_.insert((v ? v->name : std::string()) + '\n' + message).second) return;
  Event e = MakeEvent("warning", v);
  e.Add("message", message);
  events_.Emit(std::move(e));
}

void World::ConfigChanged(const Vessel& v, const char* op, std::string_view args) {
  // Changes made before clbkSetClassCaps has returned are part of the set-up and go unreported.
  if (!v.configured) return;
  static const std::string kConfig = "config";
  Event& e = config_event_;
  StampEvent(e, kConfig, &v);
  // The two fields are built once. Later calls assign into the existing strings, which keep their
  // capacity.
  if (e.fields.size() != 2) {
    e.fields.clear();
    e.Add("op", std::string()).Add("args", std::string());
  }
  std::get<std::string>(e.fields[0].second).assign(op);
  std::get<std::string>(e.fields[1].second).assign(args.data(), args.size());
  events_.Emit(static_cast<const Event&>(e));
}

Vessel& World::Instantiate(const std::string& wanted, const std::string& class_name, const std::string& created_by) {
  // Resolve the class first: an unknown class creates nothing.
  const ClassConfig& cfg = loader_->Class(class_name);
  ModuleRecord* module = loader_->ModuleFor(class_name);

  std::string name = wanted;
  // A taken name gets a suffix: "Probe" becomes "Probe_2", then "Probe_3".
  for (int k = 2; FindByName(name); ++k) name = wanted + "_" + std::to_string(k);

  unsigned slot = 0;
  while (slot < slots_.size() && slots_[slot]) ++slot;
  if (slot == slots_.size()) slots_.emplace_back();
  slots_[slot] = std::make_unique<Vessel>();
  Vessel& v = *slots_[slot];
  v.name = name;
  v.class_name = class_name;
  v.module = module;
  v.slot = slot;
  // Generations increase over the world's whole life, so a reused slot never repeats a handle.
  v.generation = next_generation_++;
  v.created_by = created_by;
  if (auto f = class_factors_.find(class_name); f != class_factors_.end()) {
    v.config.drag_factor = f->second.drag;
    v.config.thrust_factor = f->second.thrust;
  }
  v.state.kin.ref = FindBody("Sun");
  order_.push_back(slot);

  OBJHANDLE h = Handle(v);
  v.iface = module ? module->ovcInit(h, 1) : CreateNativeVessel(h, cfg);
  if (!v.iface || !v.Callbacks()) {
    // A failed creation removes the vessel from the list and frees its slot again; its generation
    // number stays used.
    order_.pop_back();
    slots_[slot].reset();
    throw HostError(kExitUnavailable, "class " + class_name + ": module " + (module ? module->path : "(host)") +
                                          " created no vessel object");
  }
  // Impact limits come from the class file before clbkSetClassCaps runs. configured is set only
  // afterwards, so the module's set-up goes unreported.
  v.config.max_impact_speed = cfg.max_impact_speed;
  v.config.max_horizontal_impact_speed = cfg.max_horizontal_impact_speed;
  v.Callbacks()->clbkSetClassCaps(nullptr);
  v.configured = true;
  return v;
}

void World::ApplyStatus(Vessel& v, const VESSELSTATUS& s) {
  Body* b = FindBodyByHandle(s.rbody);
  // An unknown body handle keeps the current reference, which is the Sun for a new vessel.
  if (!b) b = v.state.kin.ref;
  // Only where and how it moves: its tanks and engines are its own class's.
  Place(v, *b, s.rpos, s.rvel, MatrixFromAngles(s.arot), s.vrot);
}

Vessel& World::CreateVessel(const std::string& name, const std::string& class_name, const VESSELSTATUS& status,
                            const std::string& created_by) {
  Vessel& v = Instantiate(name, class_name, created_by);
  ApplyStatus(v, status);
  // Status 1 means landed: the placed position is turned into longitude, latitude and heading, and
  // the vessel is placed on the surface there.
  if (status.status == 1) {
    double lon, lat, heading;
    SurfaceCoordinates(v, lon, lat, heading);
    PlaceLanded(v, lon, lat, heading);
  }
  Event e = MakeEvent("created", &v);
  e.Add("class", class_name).Add("by", created_by);
  events_.Emit(std::move(e));
  return v;
}

void World::FinishCreation() {
  // Post-creation may itself create vessels; run until none is waiting.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      Vessel& v = *slots_[order_[i]];
      if (!v.alive || !v.post_creation_pending) continue;
      v.post_creation_pending = false;
      // acting_ lets Acting() name the vessel whose callback asks the host to create or delete.
      acting_ = Handle(v);
      v.Callbacks()->clbkPostCreation();
      acting_ = nullptr;
      again = true;
    }
  }
}

void World::Unlink(Vessel& v) {
  for (auto& a : v.config.attachments) {
    if (!a->peer) continue;
    Vessel* other = a->peer->owner;
    // The event carries the child's name and the parent's. Both sides of the link are cleared
    // before the next point is examined.
    Event e = MakeEvent("detached", a->toparent ? &v : other);
    // the link ends with a vessel: no separation, whoever reads the event
    e.Add("parent", a->toparent ? other->name : v.name).Add("deleted", v.name);
    a->peer->peer = nullptr;
    a->peer = nullptr;
    events_.Emit(std::move(e));
  }
}

bool World::DeleteVessel(Vessel& v, const std::string& by) {
  // A second delete of the same vessel returns false.
  if (!v.alive) return false;
  Unlink(v);
  Event e = MakeEvent("deleted", &v);
  e.Add("by", by);
  v.alive = false;
  order_.erase(std::find(order_.begin(), order_.end(), v.slot));
  events_.Emit(std::move(e));
  // If the focus vessel is gone, focus moves to the first vessel in the list, or to none.
  if (Find(focus_) == nullptr) SetFocus(order_.empty() ? nullptr : slots_[order_.front()].get());
  // During a step the vessel object stays so step_order_ entries remain valid; Step prunes at its
  // end.
  if (!in_step_) Prune();
  return true;
}

void World::Prune() {
  for (auto& v : slots_) {
    // Freed slots become free for Instantiate, and handles to them fail through the generation
    // check.
    if (!v || v->alive) continue;
    if (v->iface) {
      if (v->module)
        v->module->ovcExit(v->iface);
      else
        DestroyNativeVessel(v->iface);
    }
    v.reset();
  }
}

void World::SetFocus(Vessel* v) {
  OBJHANDLE h = v ? Handle(*v) : nullptr;
  if (h == focus_) return;
  Vessel* old = Find(focus_);
  focus_ = h;
  // Both callbacks receive the new focus handle first and the old one second.
  if (old && old->Callbacks()) old->Callbacks()->clbkFocusChanged(false, h, old ? Handle(*old) : nullptr);
  if (v && v->Callbacks()) v->Callbacks()->clbkFocusChanged(true, h, old ? Handle(*old) : nullptr);
  if (v) events_.Emit(MakeEvent("focus", v));
}

int World::PressKey(Vessel& v, int key, const std::vector<int>& modifiers, const std::string& label) {
  // The keyboard state is a copy of the held keys with the modifiers and the key marked pressed
  // (0x80).
  std::array<char, 256> kstate = held_;
  for (int m : modifiers)
    if (m >= 0 && m < 256) kstate[m] = static_cast<char>(0x80);
  if (key >= 0 && key < 256) kstate[key] = static_cast<char>(0x80);
  Event e = MakeEvent("key", &v);
  char code[16];
  // Without a label, key 0x1E is reported as "0x1E".
  std::snprintf(code, sizeof code, "0x%02X", key);
  e.Add("key", label.empty() ? std::string(code) : label);
  events_.Emit(std::move(e));
  acting_ = Handle(v);
  int taken = v.Callbacks()->clbkConsumeBufferedKey(static_cast<DWORD>(key), true, kstate.data());
  // The press callback may delete the vessel, so the release is sent only if it is still alive.
  if (v.alive) {
    if (key >= 0 && key < 256) kstate[key] = 0;
    v.Callbacks()->clbkConsumeBufferedKey(static_cast<DWORD>(key), false, kstate.data());
  }
  acting_ = nullptr;
  Prune();
  return taken;
}

void World::HoldKeys(const std::vector<int>& keys, double until) {
  for (int k : keys) {
    // Keys outside 0 to 255 are ignored. Each hold gets its own entry, and Step releases it when
    // its time comes.
    if (k < 0 || k >= 256) continue;
    held_[k] = static_cast<char>(0x80);
    held_until_.emplace_back(k, until);
  }
}

std::vector<HudText> World::DrawHud(Vessel& v, int width, int height) {
  RecordingSketchpad skp;
  if (v.iface && v.iface->Version() >= 3) {
    // For 1024 by 768 the spec holds 1024, 768, 512, 384, 25.6 and 24.
    HUDPAINTSPEC hps{width, height, width / 2, height / 2, height / 30.0, height / 32};
    static_cast<VESSEL3*>(v.iface)->clbkDrawHUD(0, &hps, &skp);
  }
  return skp.Texts();
}

bool World::Attach(Vessel& parent, AttachmentRecord& pp, Vessel& child, AttachmentRecord& cp) {
  // The parent point must be the parent's own child point, the child point the child's own
  // to-parent point, and both must be free.
  if (&parent == &child || pp.owner != &parent || cp.owner != &child || pp.toparent || !cp.toparent) return false;
  if (pp.peer || cp.peer) return false;
  // no cycles: the child must not be an ancestor of the parent
  for (Vessel* a = &parent; a; a = a->Parent())
    if (a == &child) return false;
  pp.peer = &cp;
  cp.peer = &pp;
  // A joined child stops standing on the surface, and UpdateAttachedPoses moves it to the parent's
  // point.
  child.state.landed = false;
  UpdateAttachedPoses(*this);
  Event e = MakeEvent("attached", &child);
  e.Add("parent", parent.name);
  events_.Emit(std::move(e));
  return true;
}

bool World::Detach(Vessel& parent, AttachmentRecord& pp, double vel) {
  if (pp.owner != &parent || pp.toparent || !pp.peer) return false;
  AttachmentRecord& cp = *pp.peer;
  Vessel& child = *cp.owner;
  pp.peer = nullptr;
  cp.peer = nullptr;
  // The separation velocity points along the parent point's direction, turned into global axes by
  // the parent's attitude. A non-finite or zero speed adds nothing.
  if (std::isfinite(vel) && vel != 0) child.state.kin.rvel += Mul(parent.state.kin.R, unit(pp.dir)) * vel;
  Event e = MakeEvent("detached", &child);
  e.Add("parent", parent.name);
  events_.Emit(std::move(e));
  return true;
}

void World::Place(Vessel& v, Body& ref, const VECTOR3& rpos, const VECTOR3& rvel, const MATRIX3& R,
                  const VECTOR3& omega) {
  Kinematics& k = v.state.kin;
  k.ref = &ref;
  k.rpos = rpos;
  k.rvel = rvel;
  // The attitude is orthonormalised, so a slightly skewed matrix still becomes a rotation.
  k.R = Orthonormalise(R);
  k.omega = omega;
  v.state.landed = false;
  v.state.ground_contact = false;
  UpdateAttachedPoses(*this);
}

void World::Step(double dt) {
  in_step_ = true;
  simdt_ = dt;
  FinishCreation();

  // direct keys: the held keyboard state goes to the focus vessel every step
  for (auto it = held_until_.begin(); it != held_until_.end();) {
    // Holds that have expired release their key.
    if (it->second <= simt_ + kTimeTolerance) {
      held_[it->first] = 0;
      it = held_until_.erase(it);
    } else {
      ++it;
    }
  }
  // Keys held by a later entry are marked again, in case an expired entry for the same key just
  // cleared them.
  for (const auto& [k, until] : held_until_) held_[k] = static_cast<char>(0x80);
  if (Vessel* f = Find(focus_)) {
    // The focus vessel receives a copy, so its callback cannot change held_.
    std::array<char, 256> kstate = held_;
    acting_ = focus_;
    f->Callbacks()->clbkConsumeDirectKey(kstate.data());
  }

  // vessels created during the step wait for their post-creation before their
  // first step
  step_order_.assign(order_.begin(), order_.end());
  for (unsigned s : step_order_) {
    Vessel* v = slots_[s].get();
    if (!v || !v->alive || v->post_creation_pending) continue;
    acting_ = Handle(*v);
    v->Callbacks()->clbkPreStep(simt_, dt, mjd_);
  }
  acting_ = nullptr;

  // time counted in steps of one length, so that it carries no summed
  // round-off
  if (dt != counted_dt_) {
    t0_ = simt_;
    counted_dt_ = dt;
    steps_ = 0;
  }
  ++steps_;
  simt_ = t0_ + static_cast<double>(steps_) * dt;
  // The date follows the counted time at 86400 s per day.
  mjd_ = mjd_at_zero_ + simt_ / 86400.0;

  // the bodies move first, so landed vessels stand on the surface where it is
  // at the step's end
  UpdateBodies(bodies_, mjd_);
  StepDynamics(*this, dt);

  for (unsigned s : step_order_) {
    Vessel* v = slots_[s].get();
    if (!v || !v->alive || v->post_creation_pending) continue;
    acting_ = Handle(*v);
    v->Callbacks()->clbkPostStep(simt_, dt, mjd_);
  }
  acting_ = nullptr;
  in_step_ = false;
  // Vessels deleted during the step are destroyed here.
  Prune();
}

}  // namespace host

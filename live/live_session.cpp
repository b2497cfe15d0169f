#include "live_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "hud_text.h"
#include "interrupt.h"
#include "replay.h"
#include "script_player.h"
#include "telemetry.h"

namespace live {

namespace {

using Clock = LiveSession::Clock;

// The pages' picture is redrawn this often while the world runs, and less often while it
// stands still (waiting for the first page, paused) and nothing changes.
constexpr auto kPublishInterval = std::chrono::milliseconds(33);
constexpr auto kStillInterval = std::chrono::milliseconds(250);
// A world this far behind its clock (a machine busy elsewhere) does not race to catch up: the
// clock is set anew from where it is.
constexpr double kMaxLag = 0.25;  // s
// The span over which the pace shown on the page is measured.
constexpr auto kPaceWindow = std::chrono::seconds(2);
// The display size the head-up display is drawn for, as the report's.
constexpr int kHudWidth = 1024, kHudHeight = 768;

bool IsModifier(int code) {
  return code == OAPI_KEY_LSHIFT || code == OAPI_KEY_RSHIFT || code == OAPI_KEY_LCONTROL || code == OAPI_KEY_RCONTROL;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Number(std::string& out, double v, const char* format = "%.6g") {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, format, v);
  out += buf;
}

void Field(std::string& out, const char* key, double v, const char* format = "%.6g") {
  out += ",\"";
  out += key;
  out += "\":";
  Number(out, v, format);
}

void Field(std::string& out, const char* key, const std::string& s) {
  out += ",\"";
  out += key;
  out += "\":";
  host::AppendJsonString(out, s);
}

void Field(std::string& out, const char* key, bool b) {
  out += ",\"";
  out += key;
  out += "\":";
  out += b ? "true" : "false";
}

}  // namespace

LiveSession::LiveSession(LiveHub& hub, LiveSettings settings, const flight::MissionWatch* watch)
    : hub_(hub), settings_(std::move(settings)), watch_(watch), warp_(settings_.warp) {}

void LiveSession::Anchor(double sim, Clock::time_point wall) {
  anchor_sim_ = sim;
  anchor_wall_ = wall;
}

bool LiveSession::AtBoundary(host::World& world) {
  bool changed = false;
  for (;;) {
    if (hub_.HasCommands()) {
      for (const LiveCommand& c : hub_.TakeCommands()) {
        Apply(world, c);
        if (c.received != Clock::time_point{}) answer_ = Seconds(Clock::now() - c.received);
      }
      changed = true;
    }
    const Clock::time_point now = Clock::now();
    if (!started_ && hub_.PagesSeen() > 0 && (start_asked_ || !settings_.start_button)) {
      started_ = true;
      Anchor(world.SimTime(), now);
      changed = true;
    }
    if (stop_) {
      Publish(world, now);
      return false;
    }
    // the last boundary is shown however soon after the one before: the pages keep the picture
    // the session ended with
    const bool last = settings_.until > 0 && world.SimTime() >= settings_.until - 0.5 * settings_.dt;
    if (changed || last || now >= next_publish_) {
      Publish(world, now);
      changed = false;
    }
    // a stop signal ends the flight at this boundary (the loop sees it)
    if (flight::StopSignal()) return true;

    if (!started_ || (paused_ && steps_ == 0)) {
      hub_.WaitForCommand(next_publish_);
      continue;
    }
    if (paused_) {
      --steps_;
      next_publish_ = now;  // the step's result is shown at once
      break;
    }
    if (warp_ <= 0) break;
    const Clock::time_point due =
        anchor_wall_ + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>((world.SimTime() - anchor_sim_) / warp_));
    if (now >= due) {
      lag_ = Seconds(now - due);
      if (lag_ > kMaxLag) {
        Anchor(world.SimTime(), now);
        ++slips_;
      }
      break;
    }
    hub_.WaitForCommand(std::min(due, next_publish_));
  }
  // the keys held down act in the coming step, as the keyboard's state
  if (!held_.empty()) {
    std::vector<int> codes;
    for (const Held& h : held_) codes.push_back(h.code);
    world.HoldKeys(codes, world.SimTime() + settings_.dt);
  }
  return true;
}

void LiveSession::Record(const host::KeyCommand& c, host::World& world) {
  using host::KeyCommand;
  const std::string& name = c.kind == KeyCommand::Key || c.kind == KeyCommand::Hold ? c.text
                            : c.kind == KeyCommand::Save                            ? c.path
                                                                                    : c.vessel;
  auto [at, added] = name_index_.emplace(name, static_cast<unsigned>(names_.size()));
  if (added) names_.push_back(name);
  record_.push_back({world.SimTime(), c.kind == KeyCommand::Hold ? c.duration : c.level, at->second, c.kind});
}

void LiveSession::Apply(host::World& world, const LiveCommand& c) {
  using host::KeyCommand;
  const Clock::time_point now = Clock::now();
  const bool recorded = c.kind == LiveCommand::KeyDown || c.kind == LiveCommand::Focus ||
                        c.kind == LiveCommand::Throttle || c.kind == LiveCommand::Save;
  if (recorded && record_.size() + 2 > kMaxRecorded) {
    hub_.Reply(c.page,
               ErrorMessage(c, "this session has recorded the most commands it keeps (" + std::to_string(kMaxRecorded) +
                                   "), so that live.keys still flies it again: keys, focus, throttle and "
                                   "saves are no longer taken; Stop, and fly on from final.scn"));
    return;
  }
  switch (c.kind) {
    case LiveCommand::KeyDown:
      Press(world, c);
      break;
    case LiveCommand::KeyUp:
      if (c.page == held_page_) Lift(world, c.key);
      break;
    case LiveCommand::Release:
      if (c.page == held_page_)
        while (!held_.empty()) Lift(world, held_.back().code);
      break;
    case LiveCommand::Focus:
    case LiveCommand::Throttle: {
      // the page's mistake, answered to it alone: the world's log keeps nothing of it
      if (!world.FindByName(c.name)) {
        hub_.Reply(c.page, ErrorMessage(c, "no vessel '" + c.name + "' now; command skipped"));
        break;
      }
      KeyCommand k;
      k.kind = c.kind == LiveCommand::Focus ? KeyCommand::Focus : KeyCommand::Throttle;
      k.vessel = c.name;
      k.level = std::clamp(c.value, 0.0, 1.0);
      flight::ApplyKeyCommand(world, k, settings_.out_dir, "live: ");
      Record(k, world);
      break;
    }
    case LiveCommand::Save: {
      KeyCommand k;
      k.kind = KeyCommand::Save;
      k.path = c.name;
      std::string notice;
      try {
        flight::ApplyKeyCommand(world, k, settings_.out_dir, "live: ");
        notice = "saved " + settings_.out_dir + "/" + c.name;
        Record(k, world);
      } catch (const host::HostError& e) {
        notice = e.what();
      }
      std::string m = "{\"type\":\"notice\"";
      Field(m, "t", world.SimTime());
      Field(m, "text", notice);
      hub_.Append(m + "}");
      break;
    }
    case LiveCommand::Pause:
      paused_ = true;
      break;
    case LiveCommand::Resume:
      paused_ = false;
      steps_ = 0;
      Anchor(world.SimTime(), now);
      break;
    case LiveCommand::Step:
      paused_ = true;
      ++steps_;
      break;
    case LiveCommand::Warp:
      warp_ = c.value <= 0 ? 0 : std::clamp(c.value, kMinWarp, kMaxWarp);
      Anchor(world.SimTime(), now);
      break;
    case LiveCommand::Stop:
      stop_ = true;
      break;
    case LiveCommand::Start:
      start_asked_ = true;
      break;
    case LiveCommand::Drive:  // the hub's business
      break;
  }
}

// A key going down: a buffered press to the focus vessel (a modifier only joins the keyboard's
// state), and from now on held in that state.
void LiveSession::Press(host::World& world, const LiveCommand& c) {
  if (c.page != held_page_) {
    while (!held_.empty()) Lift(world, held_.back().code);
    held_page_ = c.page;
  }
  for (const Held& h : held_)
    if (h.code == c.key) return;
  if (!IsModifier(c.key)) {
    host::KeyCommand k;
    k.kind = host::KeyCommand::Key;
    k.key = c.key;
    for (const Held& h : held_)
      if (IsModifier(h.code)) {
        k.modifiers.push_back(h.code);
        k.text += h.name + "+";
      }
    k.text += c.name;
    flight::ApplyKeyCommand(world, k, settings_.out_dir, "live: ");
    Record(k, world);
  }
  host::KeyCommand hold;
  hold.kind = host::KeyCommand::Hold;
  hold.key = c.key;
  hold.text = c.name;
  Record(hold, world);
  held_.push_back({c.key, c.name, world.SimTime(), record_.size() - 1});
}

// A key let go: its hold lasted from its press to now (none, if no step came between).
void LiveSession::Lift(host::World& world, int code) {
  auto it = std::find_if(held_.begin(), held_.end(), [code](const Held& h) { return h.code == code; });
  if (it == held_.end()) return;
  record_[it->record].value = world.SimTime() - it->since;
  held_.erase(it);
}

void LiveSession::OnEvent(host::World&, const host::Event& e) {
  if (e.event == "config") return;
  if (!events_.empty()) events_ += ',';
  host::AppendEventJson(events_, e);
}

void LiveSession::Publish(host::World& world, Clock::time_point now) {
  const bool still = !started_ || paused_;
  next_publish_ = now + (still ? kStillInterval : kPublishInterval);
  pace_.emplace_back(now, world.SimTime());
  while (pace_.size() > 2 && now - pace_.front().first > kPaceWindow) pace_.pop_front();

  frames_.Take(world, frame_);
  if (!world_sent_) {
    std::string m = "{\"type\":\"world\"";
    Field(m, "scenario", settings_.scenario);
    Field(m, "out", settings_.out_dir);
    Field(m, "dt", settings_.dt);
    Field(m, "mjd", world.Mjd() - world.SimTime() / 86400, "%.8f");
    Field(m, "start_button", settings_.start_button);
    m += ",\"flight\":" + outputs::FlightDataJson();
    // what the scenario counts as success; the `outcome` events say how it stands
    Field(m, "goal", flight::GoalText(world.MissionGoal()));
    m += ",\"planet\":{\"name\":";
    host::AppendJsonString(m, frames_.Planet().name);
    Field(m, "radius", frames_.Planet().radius, "%.1f");
    hub_.Keep(m + "}}");
    world_sent_ = true;
  }
  const std::vector<outputs::ReplayGeometry>& geometries = frames_.Geometries();
  for (; geometries_sent_ < geometries.size(); ++geometries_sent_) {
    text_ = "{\"type\":\"vessel\",\"index\":" + std::to_string(geometries_sent_) + ",\"geometry\":";
    outputs::AppendGeometryJson(text_, geometries[geometries_sent_]);
    hub_.Keep(text_ + "}");
  }
  PublishEvents();
  hub_.SetState(StateJson(world, now));
  text_ = "{\"type\":\"frame\",\"frame\":";
  outputs::AppendFrameJson(text_, frame_, geometries);
  hub_.SetFrame(text_ + "}");
}

void LiveSession::PublishEvents() {
  if (!events_.empty()) {
    hub_.Append("{\"type\":\"events\",\"events\":[" + events_ + "]}");
    events_.clear();
  }
  // the moments in words, all of them whenever there is a new one (they are few, and one read
  // from a saved state line may come after a later event's)
  if (watch_ && watch_->Seen() != moments_sent_) {
    moments_sent_ = watch_->Seen();
    text_ = "{\"type\":\"moments\",\"moments\":";
    outputs::AppendMomentsJson(text_, watch_->Timeline());
    hub_.Append(text_ + "}");
  }
}

std::string LiveSession::StateJson(host::World& world, Clock::time_point now) {
  std::string s = "{\"type\":\"state\"";
  Field(s, "t", world.SimTime(), "%.3f");
  // the session's own clock, s: what the pace is kept by
  Field(s, "wall", Seconds(now - wall_start_), "%.4f");
  Field(s, "warp", warp_);
  Field(s, "paused", paused_);
  Field(s, "waiting", !started_);
  // simulated seconds per wall-clock second over the last two seconds
  double pace = 0;
  if (pace_.size() >= 2 && pace_.back().first > pace_.front().first)
    pace = (pace_.back().second - pace_.front().second) / Seconds(pace_.back().first - pace_.front().first);
  Field(s, "pace", pace);
  Field(s, "lag", lag_);
  Field(s, "answer", answer_);
  Field(s, "slips", static_cast<double>(slips_));
  s += ",\"held\":[";
  for (std::size_t i = 0; i < held_.size(); ++i) {
    if (i) s += ',';
    host::AppendJsonString(s, held_[i].name);
  }
  s += ']';

  host::Vessel* focus = world.Focus();
  Field(s, "focus", focus ? focus->name : std::string());
  s += ",\"hud\":{\"w\":" + std::to_string(kHudWidth) + ",\"h\":" + std::to_string(kHudHeight) + ",\"texts\":[";
  if (focus) {
    const std::vector<host::HudText> texts = world.DrawHud(*focus, kHudWidth, kHudHeight);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      char head[64];
      std::snprintf(head, sizeof head, "%s[%d,%d,\"#%06x\",", i ? "," : "", texts[i].x, texts[i].y,
                    outputs::HudRgb(texts[i].colour));
      s += head;
      host::AppendJsonString(s, texts[i].text);
      s += ']';
    }
  }
  s += "]},\"vessels\":[";
  outputs::TelemetryValues v{};
  bool first = true;
  for (host::Vessel* vessel : world.Vessels()) {
    if (!vessel->iface) continue;
    outputs::ReadTelemetry(*vessel, v);
    s += first ? "{" : ",{";
    first = false;
    s += "\"name\":";
    host::AppendJsonString(s, vessel->name);
    Field(s, "class", vessel->class_name);
    for (const char* column : {"alt", "airspeed", "vspeed", "groundspeed", "mass", "propellant", "main"})
      Field(s, column, v[outputs::TelemetryColumn(column)]);
    bool has_main = false;
    for (const auto& g : vessel->config.groups) has_main |= g->type == THGROUP_MAIN && !g->thrusters.empty();
    Field(s, "has_main", has_main);
    Field(s, "landed", vessel->state.landed);
    Field(s, "crashed", vessel->state.crashed);
    Field(s, "discarded", world.MissionGoal().Discarded(vessel->name));
    Field(s, "contact", v[outputs::TelemetryColumn("contact")] > 0);
    host::Vessel* parent = vessel->Parent();
    Field(s, "parent", parent ? parent->name : std::string());
    s += '}';
  }
  s += "]}";
  return s;
}

void LiveSession::PublishEnd(const std::string& how, double end_time, bool written) {
  // the events of the last step and of the end (the run's outcome among them) come first
  PublishEvents();
  std::string m = "{\"type\":\"ended\"";
  Field(m, "how", how);
  Field(m, "t", end_time, "%.3f");
  Field(m, "out", settings_.out_dir);
  Field(m, "written", written);
  hub_.SetEnded(m + "}");
}

std::string LiveSession::KeyScriptText(const host::KeyScript& script, double end) const {
  std::vector<host::KeyCommand> all;
  for (const host::KeyCommand& c : script.commands)
    if (c.t <= end + host::kTimeTolerance) all.push_back(c);
  for (std::size_t i = 0; i < record_.size(); ++i) {
    const Recorded& r = record_[i];
    host::KeyCommand c;
    c.kind = r.kind;
    c.t = r.t;
    switch (r.kind) {
      case host::KeyCommand::Key:
      case host::KeyCommand::Hold:
        c.text = names_[r.name];
        c.duration = r.value;
        break;
      case host::KeyCommand::Focus:
      case host::KeyCommand::Throttle:
        c.vessel = names_[r.name];
        c.level = r.value;
        break;
      case host::KeyCommand::Save:
        c.path = names_[r.name];
        break;
    }
    if (c.kind == host::KeyCommand::Hold) {
      // a key still down at the end was held to the end
      if (std::any_of(held_.begin(), held_.end(), [i](const Held& h) { return h.record == i; })) c.duration = end - c.t;
      if (c.duration <= 0) continue;
    }
    all.push_back(std::move(c));
  }
  // a script's commands come first at a boundary, as they were applied
  std::stable_sort(all.begin(), all.end(), [](const host::KeyCommand& a, const host::KeyCommand& b) {
    return a.t < b.t - host::kTimeTolerance;
  });
  std::string text = "# The keys of a live session on " + settings_.scenario +
                     ", as a key script: quarn run SCENARIO --keys live.keys --until " + std::to_string(end) +
                     " flies it again.\n";
  for (const host::KeyCommand& c : all) text += host::FormatKeyCommand(c) + "\n";
  return text;
}

}  // namespace live

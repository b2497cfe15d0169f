/*
 * Builds the replay page's JSON data and puts it into the page template. BuildData writes the
 * scenario header, the vessel geometries and the moments. It then turns the thinned frames into
 * shared time, sun and earth columns, plus per-vessel tracks: runs of consecutive frames holding a
 * vessel, with one comma-separated column per value. The result is kept as pieces, with the
 * formatted JSON held in a deque and the long columns referred to in place. ReplayData joins the
 * pieces once, and WriteReplayHtml streams them into the file without building the page.
 */
#include "replay.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <initializer_list>
#include <map>

#include "number_text.h"
#include "output_file.h"
#include "page.h"
#include "replay_thinning.h"
#include "report_assets.h"

namespace outputs {

namespace {

// A linear scan of the frame's vessel states for this vessel index.
bool Holds(const ReplayFrame& f, std::size_t vessel) {
  for (const ReplayVesselState& s : f.vessels)
    if (s.vessel == vessel) return true;
  return false;
}

// A number with at most `decimals` decimals and no trailing zeros; null when not finite.
void Num(std::string& out, double v, int decimals) {
  // JSON has no NaN or infinity, so those values are written as null.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  AppendTrimmed(out, v, decimals);
}

void Vec(std::string& out, const VECTOR3& v, int decimals) {
  out += '[';
  Num(out, v.x, decimals);
  out += ',';
  Num(out, v.y, decimals);
  out += ',';
  Num(out, v.z, decimals);
  out += ']';
}

// Writes the comma and key of a field that is not first, so every object opens with its first
// field written by hand.
void Key(std::string& out, const char* key) {
  out += ",\"";
  out += key;
  out += "\":";
}

// "key":[item,item,...], each item written by `write`.
template <typename T, typename Write>
void List(std::string& out, const char* key, const std::vector<T>& items, Write write) {
  // Items are comma-separated with none before the first, so an empty vector gives "key":[].
  Key(out, key);
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    write(items[i]);
  }
  out += ']';
}

void Bool(std::string& out, bool b) { out += b ? "true" : "false"; }

void Numbers(std::string& out, const char* key, const std::vector<double>& values, int decimals) {
  List(out, key, values, [&](double v) { Num(out, v, decimals); });
}

}  // namespace

// The names of the flight values, in the order each frame's flight array uses them.
std::string FlightDataJson() {
  std::string out = "[";
  for (std::size_t k = 0; k < kFlightDataCount; ++k) {
    if (k) out += ',';
    host::AppendJsonString(out, kFlightData[k]);
  }
  return out + ']';
}

// A vessel's geometry, written once per vessel; frame states refer to it by index.
void AppendGeometryJson(std::string& out, const ReplayGeometry& g) {
  out += "{\"name\":";
  host::AppendJsonString(out, g.vessel);
  Key(out, "class");
  host::AppendJsonString(out, g.class_name);
  Key(out, "size");
  Num(out, g.size, 4);
  Key(out, "propellant_max");
  Num(out, g.propellant_max, 3);
  List(out, "main", g.main, [&](int th) { out += std::to_string(th); });
  Key(out, "cs");
  Vec(out, g.cross_sections, 4);
  List(out, "touchdown", g.touchdown, [&](const VECTOR3& p) { Vec(out, p, 4); });
  List(out, "thrusters", g.thrusters, [&](const ReplayThruster& th) {
    out += "{\"pos\":";
    Vec(out, th.pos, 4);
    Key(out, "dir");
    Vec(out, th.dir, 5);
    Key(out, "max");
    Num(out, th.max_thrust, 3);
    out += '}';
  });
  List(out, "plumes", g.plumes, [&](const ReplayPlume& p) {
    out += "{\"thruster\":" + std::to_string(p.thruster);
    Key(out, "pos");
    Vec(out, p.pos, 4);
    Key(out, "dir");
    Vec(out, p.dir, 5);
    Key(out, "length");
    Num(out, p.length, 3);
    Key(out, "width");
    Num(out, p.width, 3);
    Key(out, "stream");
    Bool(out, p.stream);
    Key(out, "glows");
    Bool(out, p.glows);
    out += '}';
  });
  List(out, "attachments", g.attachments, [&](const ReplayAttachment& a) {
    out += "{\"pos\":";
    Vec(out, a.pos, 4);
    Key(out, "dir");
    Vec(out, a.dir, 5);
    Key(out, "rot");
    Vec(out, a.rot, 5);
    Key(out, "id");
    host::AppendJsonString(out, a.id);
    Key(out, "toparent");
    Bool(out, a.toparent);
    out += '}';
  });
  List(out, "airfoils", g.airfoils, [&](const ReplayAirfoil& a) {
    out += "{\"ref\":";
    Vec(out, a.ref, 4);
    Key(out, "area");
    Num(out, a.area, 4);
    Key(out, "chord");
    Num(out, a.chord, 4);
    out += '}';
  });
  List(out, "meshes", g.meshes, [&](const ReplayMesh& m) {
    out += "{\"name\":";
    host::AppendJsonString(out, m.name);
    Key(out, "offset");
    Vec(out, m.offset, 4);
    out += '}';
  });
  List(out, "defaults", g.default_states, [&](double s) { Num(out, s, 5); });
  List(out, "components", g.components, [&](const ReplayComponent& c) {
    out += "{\"anim\":" + std::to_string(c.animation);
    Key(out, "parent");
    out += std::to_string(c.parent);
    Key(out, "type");
    // The component type letter: 'r' rotate, 't' translate, and any other letter scale.
    out += c.type == 'r' ? "\"rotate\"" : c.type == 't' ? "\"translate\"" : "\"scale\"";
    Key(out, "s0");
    Num(out, c.state0, 5);
    Key(out, "s1");
    Num(out, c.state1, 5);
    Key(out, "ref");
    Vec(out, c.ref, 4);
    Key(out, "vec");
    Vec(out, c.vec, 6);
    Key(out, "angle");
    Num(out, c.angle, 7);
    Key(out, "mesh");
    out += std::to_string(c.mesh);
    List(out, "groups", c.groups, [&](unsigned grp) { out += std::to_string(grp); });
    out += '}';
  });
  out += '}';
}

// One frame as a JSON object holding each vessel's full state, with names taken from the
// geometries by index.
void AppendFrameJson(std::string& out, const ReplayFrame& f, const std::vector<ReplayGeometry>& geometries) {
  out += "{\"t\":";
  Num(out, f.t, 6);
  Key(out, "sun");
  Vec(out, f.sun, 5);
  Key(out, "earth");
  Vec(out, f.earth, 5);
  List(out, "vessels", f.vessels, [&](const ReplayVesselState& s) {
    out += "{\"vessel\":" + std::to_string(s.vessel);
    Key(out, "name");
    // An index past the geometries gets an empty name instead of reading out of range.
    host::AppendJsonString(out, s.vessel < geometries.size() ? geometries[s.vessel].vessel : std::string());
    Key(out, "pos");
    Vec(out, s.pos, 3);
    Numbers(out, "q", {s.q[0], s.q[1], s.q[2], s.q[3]}, 7);
    Key(out, "alt");
    Num(out, s.alt, 2);
    Key(out, "speed");
    Num(out, s.airspeed, 2);
    Numbers(out, "anims", s.anims, 5);
    Numbers(out, "thrust", s.thrust, 3);
    Numbers(out, "streams", s.streams, 3);
    Numbers(out, "areas", s.areas, 3);
    Numbers(out, "refs", s.refs, 3);
    List(out, "meshes", s.meshes, [&](int m) { out += std::to_string(m); });
    Key(out, "parent");
    out += std::to_string(s.parent);
    Key(out, "flight");
    out += '[';
    // Each flight value keeps its own decimals from kFlightDecimals.
    for (std::size_t k = 0; k < kFlightDataCount; ++k) {
      if (k) out += ',';
      Num(out, s.flight[k], kFlightDecimals[k]);
    }
    out += ']';
    Key(out, "navmodes");
    out += std::to_string(s.navmodes);
    out += '}';
  });
  out += '}';
}

namespace {

// One vessel's run of consecutive kept frames, its values column by column.
struct Track {
  // Here first is the index of the track's first frame among the kept frames, and count is how
  // many consecutive frames follow from it.
  std::size_t vessel = 0, first = 0, count = 0;
  std::string pos, q, alt, speed, anims, thrust, streams, areas, refs, meshes, parent, flight, navmodes;
};

// A comma precedes every value except the column's first, so successive calls extend one flat
// list: the positions of two frames read x,y,z,x,y,z.
template <typename Values>
void Append(std::string& column, const Values& values, int decimals) {
  for (double v : values) {
    if (!column.empty()) column += ',';
    Num(column, v, decimals);
  }
}

// A braced list such as {s.alt} cannot deduce the template parameter, so this overload takes it
// and forwards it.
void Append(std::string& column, std::initializer_list<double> values, int decimals) {
  Append<std::initializer_list<double>>(column, values, decimals);
}

void AddState(Track& k, const ReplayVesselState& s) {
  // The columns use fewer decimals than AppendFrameJson: 2 for position against 3, and 6 for q
  // against 7.
  Append(k.pos, {s.pos.x, s.pos.y, s.pos.z}, 2);
  Append(k.q, {s.q[0], s.q[1], s.q[2], s.q[3]}, 6);
  Append(k.alt, {s.alt}, 2);
  Append(k.speed, {s.airspeed}, 2);
  Append(k.anims, s.anims, 5);
  Append(k.thrust, s.thrust, 3);
  Append(k.streams, s.streams, 3);
  Append(k.areas, s.areas, 3);
  Append(k.refs, s.refs, 3);
  // Integers use 0 decimals, so mesh index 3 is written "3".
  Append(k.meshes, s.meshes, 0);
  Append(k.parent, {static_cast<double>(s.parent)}, 0);
  // The flight values are flattened frame after frame, kFlightDataCount values per frame, each
  // with its own decimals.
  for (std::size_t i = 0; i < kFlightDataCount; ++i) Append(k.flight, {s.flight[i]}, kFlightDecimals[i]);
  Append(k.navmodes, {static_cast<double>(s.navmodes)}, 0);
}

}  // namespace

namespace {

// The data block as pieces to join: the text formatted here is held, the long columns are
// referred to where they lie, so that the block is never copied whole.
struct DataPieces {
  // A deque does not move its elements on push_back, so the string_views in pieces stay valid as
  // more JSON is held.
  std::deque<std::string> held;  // stays where it is as it grows
  // These and the tracks' strings are the columns that pieces refers to, so a DataPieces must
  // outlive every use of its pieces.
  std::string t, sun, earth;
  std::vector<Track> tracks;
  std::vector<std::string_view> pieces;
  // JSON text; a '<' in it (inside a name) is made safe
  void Hold(std::string json) {
    // Held text may contain names, so it passes ScriptSafe; referred columns are digits only and
    // are not copied.
    held.push_back(ScriptSafe(std::move(json)));
    pieces.push_back(held.back());
  }
  // numbers only, which hold no '<'
  void Refer(const std::string& numbers) { pieces.push_back(numbers); }
};

void BuildData(const ReplayInput& in, DataPieces& d) {
  const ReplayRecorder& r = *in.recorder;
  const std::vector<ReplayThinner::Kept> kept = r.Thinned().Frames();

  std::string out = "{\"scenario\":";
  host::AppendJsonString(out, in.scenario);
  Key(out, "end");
  Num(out, in.end_time, 6);
  out += ",\"outcome\":";
  // The outcome is inserted as raw JSON, or as null when it is empty.
  out += in.outcome.empty() ? "null" : in.outcome;
  out += ",\"planet\":{\"name\":";
  host::AppendJsonString(out, r.Planet().name);
  Key(out, "radius");
  Num(out, r.Planet().radius, 1);
  out += "},\"mjd\":";
  Num(out, r.StartMjd(), 8);
  out += ",\"flight\":" + FlightDataJson();
  out += ",\"moments\":";
  AppendMomentsJson(out, in.moments);
  out += ",\"vessels\":[";
  for (std::size_t i = 0; i < r.Geometries().size(); ++i) {
    if (i) out += ',';
    AppendGeometryJson(out, r.Geometries()[i]);
  }
  out += ']';

  std::string &t = d.t, &sun = d.sun, &earth = d.earth;
  std::vector<Track> done;
  std::map<std::size_t, Track> open;  // by vessel
  for (std::size_t n = 0; n < kept.size(); ++n) {
    const ReplayFrame& f = *kept[n].frame;
    Append(t, {f.t}, 3);
    Append(sun, {f.sun.x, f.sun.y, f.sun.z}, 5);
    Append(earth, {f.earth.x, f.earth.y, f.earth.z}, 5);
    // tracks whose vessel is gone end here
    for (auto it = open.begin(); it != open.end();) {
      if (!Holds(f, it->first)) {
        done.push_back(std::move(it->second));
        it = open.erase(it);
      } else {
        ++it;
      }
    }
    for (const ReplayVesselState& s : f.vessels) {
      auto it = open.find(s.vessel);
      if (it == open.end()) {
        // A vessel with no open track starts one at this frame.
        it = open.emplace(s.vessel, Track{}).first;
        it->second.vessel = s.vessel;
        it->second.first = n;
      }
      AddState(it->second, s);
      ++it->second.count;
    }
  }
  // Tracks still open run to the last kept frame.
  for (auto& o : open) done.push_back(std::move(o.second));
  // Sorting by first frame, then by vessel, fixes an order that does not depend on when the tracks
  // were closed.
  std::sort(done.begin(), done.end(), [](const Track& a, const Track& b) {
    return a.first != b.first ? a.first < b.first : a.vessel < b.vessel;
  });

  // The tracks are moved into d before column() takes views of their strings; moving them
  // afterwards could leave those views dangling.
  d.tracks = std::move(done);  // where they stay while referred to

  // Hands the JSON built so far to Hold, refers to the column, and restarts out with the closing
  // bracket, so out always holds the text between two referred columns.
  auto column = [&](const char* name, const std::string& values) {
    out += ",\"";
    out += name;
    out += "\":[";
    d.Hold(std::move(out));
    d.Refer(values);
    out = "]";
  };
  column("t", t);
  column("sun", sun);
  column("earth", earth);
  out += ",\"tracks\":[";
  for (std::size_t i = 0; i < d.tracks.size(); ++i) {
    const Track& k = d.tracks[i];
    out += i ? ",{" : "{";
    // The track's header fields come before its columns.
    out += "\"vessel\":" + std::to_string(k.vessel) + ",\"first\":" + std::to_string(k.first) +
           ",\"n\":" + std::to_string(k.count);
    column("pos", k.pos);
    column("q", k.q);
    column("alt", k.alt);
    column("speed", k.speed);
    column("anims", k.anims);
    column("thrust", k.thrust);
    column("streams", k.streams);
    column("areas", k.areas);
    column("refs", k.refs);
    column("meshes", k.meshes);
    column("parent", k.parent);
    column("flight", k.flight);
    column("navmodes", k.navmodes);
    out += '}';
  }
  // what happened, without the configuration changes: those the frames show
  out += "],\"events\":[";
  bool first = true;
  for (const host::Event& e : in.recorder->Events()) {
    if (!first) out += ',';
    host::AppendEventJson(out, e);
    first = false;
  }
  out += "]}";
  // The trailing JSON, holding the events and the closing braces, is the last piece.
  d.Hold(std::move(out));
}

}  // namespace

std::string ReplayData(const ReplayInput& in) {
  DataPieces d;
  BuildData(in, d);
  std::size_t size = 0;
  // The pieces are summed first so the joined data is allocated once.
  for (std::string_view p : d.pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : d.pieces) out += p;
  return out;
}

std::string ReplayHtml(const ReplayInput& in) {
  // The scenario name is escaped for HTML. The data needs no escaping here, since its held parts
  // passed ScriptSafe and its columns are numbers.
  const std::string title = HtmlText(in.scenario), data = ReplayData(in);
  const std::map<std::string_view, std::string_view> slots = {
      {"TITLE", title},
      {"STYLE", kReplayStyle},
      {"DATA", data},
      {"SCRIPT", kReplayScript},
  };
  return FillSlots(kReplayPage, slots);
}

void WriteReplayHtml(const std::string& path, const ReplayInput& in) {
  // The data is built as pieces and written piece by piece, so the whole page is never joined in
  // memory.
  DataPieces data;
  BuildData(in, data);
  const std::string title = HtmlText(in.scenario);
  // the template's own {{DATA}} is left for the data's pieces
  const std::map<std::string_view, std::string_view> slots = {
      {"TITLE", title},
      {"STYLE", kReplayStyle},
      {"SCRIPT", kReplayScript},
  };
  const std::string_view page = kReplayPage;
  std::vector<std::string_view> pieces;
  for (std::string_view p : SlotPieces(page, slots)) {
    // Only a {{DATA}} marker lying in the template itself is replaced. SlotPieces leaves that
    // unknown marker as a view into the page, so a filled-in text that happens to read "{{DATA}}"
    // points elsewhere and stays as it is.
    const bool in_page = p.data() >= page.data() && p.data() < page.data() + page.size();
    if (in_page && p == "{{DATA}}")
      pieces.insert(pieces.end(), data.pieces.begin(), data.pieces.end());
    else
      pieces.push_back(p);
  }
  // The pieces go out through the .part file and are renamed once all are written.
  WriteTextFile(path, pieces);
}

}  // namespace outputs

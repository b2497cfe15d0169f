/*
 * Serialises moments into one appended JSON array, each object opening with its time and then its
 * text fields and numbers.
 */
#include "moment.h"

#include "events.h"

namespace outputs {

void AppendMomentsJson(std::string& out, const std::vector<Moment>& moments) {
  // Each field is written with a leading comma, which works because "t" always opens the object.
  auto field = [&out](const char* key, const std::string& text) {
    out += ",\"";
    out += key;
    out += "\":";
    host::AppendJsonString(out, text);
  };
  out += '[';
  for (std::size_t i = 0; i < moments.size(); ++i) {
    const Moment& m = moments[i];
    // Only objects after the first are preceded by a comma.
    out += i ? ",{\"t\":" : "{\"t\":";
    host::AppendJsonNumber(out, m.t);
    field("what", m.what);
    field("vessel", m.vessel);
    field("kind", m.kind);
    field("detail", m.detail);
    field("phase", m.phase);
    out += ",\"alt\":";
    host::AppendJsonNumber(out, m.alt);
    out += ",\"speed\":";
    host::AppendJsonNumber(out, m.speed);
    out += '}';
  }
  out += ']';
}

}  // namespace outputs

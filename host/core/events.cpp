#include "events.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace host {

const Event::Value* Event::Find(const std::string& key) const {
  for (const auto& f : fields)
    if (f.first == key) return &f.second;
  return nullptr;
}

void EventLog::Emit(Event&& e) {
  if (!keep_) {
    if (listener_) listener_(e);
    return;
  }
  events_.push_back(std::move(e));
  if (listener_) listener_(events_.back());
}

void EventLog::Emit(const Event& e) {
  if (keep_) {
    events_.push_back(e);
    if (listener_) listener_(events_.back());
    return;
  }
  if (listener_) listener_(e);
}

std::vector<const Event*> EventLog::Named(const std::string& name) const {
  std::vector<const Event*> out;
  for (const Event& e : events_)
    if (e.event == name) out.push_back(&e);
  return out;
}

namespace {

// The length of the well-formed UTF-8 character that starts at s[i] (a byte of 0x80 or more), or
// 0 if none does (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut).
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // a whole UTF-8 character as it is; a byte that begins none, as U+FFFD
      const std::size_t n = Utf8Length(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(s.data() + i, n);
        i += n - 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void AppendJsonNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";  // JSON has no NaN or infinity; the field still says what went bad
    return;
  }
  // as printf's %.10g, without its locale or its cost
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
  out.append(buf, r.ptr);
}

std::string EventToJson(const Event& e) {
  std::string out;
  AppendEventJson(out, e);
  return out;
}

void AppendEventJson(std::string& out, const Event& e) {
  out += "{\"t\":";
  AppendJsonNumber(out, e.t);
  out += ",\"event\":";
  AppendJsonString(out, e.event);
  out += ",\"vessel\":";
  AppendJsonString(out, e.vessel);
  if (e.near_body) {
    out += ",\"alt\":";
    AppendJsonNumber(out, e.alt);
    out += ",\"airspeed\":";
    AppendJsonNumber(out, e.airspeed);
  }
  for (const auto& [key, value] : e.fields) {
    out += ',';
    AppendJsonString(out, key);
    out += ':';
    if (const double* d = std::get_if<double>(&value))
      AppendJsonNumber(out, *d);
    else if (const bool* b = std::get_if<bool>(&value))
      out += *b ? "true" : "false";
    else
      AppendJsonString(out, std::get<std::string>(value));
  }
  out += '}';
}

}  // namespace host

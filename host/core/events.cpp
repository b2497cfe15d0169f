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

void AppendJsonString(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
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

// Where a module's call on a vessel enters the host: the record behind its handle, the checks
// every operation makes, and the words of a configuration change. Each operation checks its
// handles where it enters: a handle the vessel does not own is ignored and reported once.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "world.h"

namespace host::vessel_entry {

inline Vessel* Rec(OBJHANDLE h) {
  World* w = World::Current();
  return w ? w->Find(h) : nullptr;
}

template <class T>
T* Owned(const std::vector<std::unique_ptr<T>>& list, const void* h) {
  for (const auto& p : list)
    if (p.get() == h) return p.get();
  return nullptr;
}

// The arguments of a configuration change as the event log shows them: words
// and numbers as printf's %g writes them, separated by spaces. Built on the
// stack, so that reporting a change every step allocates nothing.
class ArgText {
 public:
  ArgText& operator<<(double a) {
    Space();
    auto r = std::to_chars(at_, end_, a, std::chars_format::general, 6);
    at_ = r.ec == std::errc() ? r.ptr : at_;
    return *this;
  }
  ArgText& operator<<(const VECTOR3& v) { return *this << v.x << v.y << v.z; }
  ArgText& operator<<(std::string_view word) {
    Space();
    std::size_t n = std::min(word.size(), static_cast<std::size_t>(end_ - at_));
    at_ = std::copy_n(word.data(), n, at_);
    return *this;
  }
  ArgText& Count(std::size_t n) {
    Space();
    at_ = std::to_chars(at_, end_, n).ptr;
    return *this;
  }
  std::string_view View() const { return std::string_view(buf_, static_cast<std::size_t>(at_ - buf_)); }

 private:
  void Space() {
    if (at_ != buf_ && at_ != end_) *at_++ = ' ';
  }
  char buf_[240];
  char* at_ = buf_;
  char* const end_ = buf_ + sizeof buf_;
};

inline bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// An area, drag or friction coefficient, stiffness or damping the physics can use: a negative
// one would turn drag into thrust, friction into a push, a spring into a catapult.
inline bool FiniteNotNegative(double a) { return std::isfinite(a) && a >= 0; }
inline constexpr const char* kBadArea = "area must be finite and not negative";
inline constexpr const char* kBadTouchdown =
    "positions must be finite; stiffness, damping and friction finite and not negative";

inline void Bad(const Vessel* v, const char* op, const char* what) {
  if (World* w = World::Current()) w->Warn(v, std::string(op) + ": " + what);
}

}  // namespace host::vessel_entry

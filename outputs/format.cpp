/*
 * Formats printf-style into a string, trying a 256-byte stack buffer first and formatting a second
 * time only when the text is longer.
 */
#include "format.h"

#include <cstdarg>
#include <cstdio>

namespace outputs {

std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  va_list again;
  // vsnprintf consumes args, so a copy is kept for the second pass on long text.
  va_copy(again, args);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(again);
    return out;
  }
  if (static_cast<std::size_t>(n) < sizeof buf) {
    out.assign(buf, static_cast<std::size_t>(n));
  } else {
    // longer than the buffer: written whole rather than cut
    out.resize(static_cast<std::size_t>(n));
    // The size + 1 lets vsnprintf put its terminating null in the string's own terminator slot, so
    // all n characters fit.
    std::vsnprintf(out.data(), out.size() + 1, fmt, again);
  }
  va_end(again);
  return out;
}

}  // namespace outputs

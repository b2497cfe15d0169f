// printf into a string, for the printed summaries and tables.
#pragma once

#include <string>

namespace outputs {

// What printf would write for fmt and its arguments, whatever its length.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace outputs

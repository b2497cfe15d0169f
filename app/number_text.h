// Numbers into text for the files a run streams: exactly what printf's %.*f writes, without
// its locale, its allocations or most of its cost.
#pragma once

#include <string>

namespace app {

// Appends v with `decimals` decimals, as printf's "%.*f" does (quickest for 0 to 6).
void AppendFixed(std::string& out, double v, int decimals);

// The same without trailing zeros (nor a trailing point), and a negative zero as "0".
void AppendTrimmed(std::string& out, double v, int decimals);

}  // namespace app

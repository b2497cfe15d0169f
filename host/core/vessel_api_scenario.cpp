// The vessel operation that reads a standard scenario line.
#include <string>

#include "scenario_io.h"
#include "vessel.h"

bool VESSEL::ParseScenarioLineEx(char* line, void* status) const {
  if (!line || !status) return false;
  auto* s = static_cast<host::StandardLines*>(status);
  bool had_error = !s->error.empty();
  if (host::ParseStandardLine(line, *s)) return true;
  // Keep the first line the host cannot use, with where it stands.
  if (!had_error) {
    if (s->error.empty()) s->error = std::string("expected a standard vessel line, got '") + line + "'";
    host::ScenarioBlockReader* r = host::ActiveReader();
    s->error_line = r ? r->line : 0;
  }
  return false;
}

// The run's pages' templates, styles and scripts (the libraries first), built into the program
// from pages/ and the libraries' npm packages (see pages/pages.cmake).
#pragma once

#include <string_view>

namespace outputs {

// pages/report/report.html: the slots {{TITLE}}, {{STYLE}}, {{DATA}} and {{SCRIPT}} are filled in.
extern const std::string_view kReportPage;
extern const std::string_view kReportStyle;
extern const std::string_view kReportScript;

// pages/replay/replay.html: the same slots, for the 3-D replay (the 3-D library first).
extern const std::string_view kReplayPage;
extern const std::string_view kReplayStyle;
extern const std::string_view kReplayScript;

}  // namespace outputs

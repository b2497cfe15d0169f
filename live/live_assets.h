// The live page's template, styles and scripts (the 3-D library first), built into the program
// from pages/ and the library's npm package (see pages/pages.cmake).
#pragma once

#include <string_view>

namespace live {

// pages/live/live.html: {{TITLE}}, {{STYLE}} and {{SCRIPT}}, for `quarn live` (the same drawing).
extern const std::string_view kLivePage;
extern const std::string_view kLiveStyle;
extern const std::string_view kLiveScript;

}  // namespace live

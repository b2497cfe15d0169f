// What the run's pages (report.html, replay.html) share: their templates' slots filled in, text
// made safe for HTML and for a script block.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace outputs {

// The template with each {{NAME}} of `slots` replaced, in one pass: never inside what was
// filled in. Unknown names stay as they are.
std::string FillSlots(std::string_view page, const std::map<std::string_view, std::string_view>& slots);
// The same as the pieces to join, in order: what a writer can write as they are.
std::vector<std::string_view> SlotPieces(std::string_view page,
                                         const std::map<std::string_view, std::string_view>& slots);

// Text for an HTML element or attribute.
std::string HtmlText(const std::string& s);

// JSON in which no '<' appears (it only occurs inside strings, where \u003c reads the same),
// so that nothing in it (a vessel named "</script>", say) can end the block it sits in.
std::string ScriptSafe(std::string json);

}  // namespace outputs

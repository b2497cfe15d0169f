/*
 * Fills page templates and escapes text for HTML and for script blocks. SlotPieces splits a
 * template at its {{NAME}} markers into string_views over the template and the slot texts.
 * FillSlots joins those pieces into one string. The pieces point into the caller's strings, which
 * must outlive them.
 */
#include "page.h"

namespace outputs {

std::vector<std::string_view> SlotPieces(std::string_view rest,
                                         const std::map<std::string_view, std::string_view>& slots) {
  std::vector<std::string_view> pieces;
  for (;;) {
    std::size_t open = rest.find("{{");
    // A "{{" with no "}}" after it ends the search, and the rest stays literal.
    std::size_t close = open == std::string_view::npos ? open : rest.find("}}", open);
    if (close == std::string_view::npos) break;
    // The name is the text between the braces: "{{TITLE}}" looks up "TITLE".
    auto slot = slots.find(rest.substr(open + 2, close - open - 2));
    pieces.push_back(rest.substr(0, open));
    // An unknown name keeps its whole marker, braces included.
    pieces.push_back(slot != slots.end() ? slot->second : rest.substr(open, close + 2 - open));
    // Scanning resumes after the marker, so a filled-in text is never searched for markers.
    rest.remove_prefix(close + 2);
  }
  pieces.push_back(rest);
  return pieces;
}

std::string FillSlots(std::string_view page, const std::map<std::string_view, std::string_view>& slots) {
  const std::vector<std::string_view> pieces = SlotPieces(page, slots);
  std::size_t size = 0;
  // The pieces are summed first so that the result is allocated once.
  for (std::string_view p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out += p;
  return out;
}

std::string HtmlText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string ScriptSafe(std::string json) {
  // JSON with no '<' is returned as it was given.
  if (json.find('<') == std::string::npos) return json;
  std::string safe;
  safe.reserve(json.size() + 64);
  for (std::size_t at = 0;;) {
    const std::size_t lt = json.find('<', at);
    // Copies the run up to the next '<', or to the end once none is left.
    safe.append(json, at, lt == std::string::npos ? std::string::npos : lt - at);
    if (lt == std::string::npos) break;
    safe += "\\u003c";
    at = lt + 1;
  }
  return safe;
}

}  // namespace outputs

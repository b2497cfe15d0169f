/*
 * Writes HUD text draws as hud.txt lines, turning each module colour from 0xBBGGRR into 0xRRGGBB.
 */
#include "hud_text.h"

#include <cstdio>

namespace outputs {

unsigned HudRgb(DWORD bgr) {
  // The low and high bytes swap places: 0x0000FF becomes 0xFF0000, and the middle byte stays.
  return static_cast<unsigned>(((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu));
}

std::string FormatHud(const std::vector<host::HudText>& texts) {
  std::string out;
  for (const host::HudText& t : texts) {
    char head[64];
    std::snprintf(head, sizeof head, "%d %d 0x%06X ", t.x, t.y, HudRgb(t.colour));
    out += head + t.text + "\n";
  }
  return out;
}

}  // namespace outputs

// hud.txt, and the display colours as the files write them.
#pragma once

#include <string>
#include <vector>

#include "world.h"

namespace outputs {

// A display colour as modules give it (0xBBGGRR) in the usual order 0xRRGGBB.
unsigned HudRgb(DWORD bgr);

// hud.txt: one text draw a line, "x y colour text", colour as 0xRRGGBB.
std::string FormatHud(const std::vector<host::HudText>& texts);

}  // namespace outputs

// The campaign page's template, style and scripts (the chart library first), built into the
// program from pages/ and the chart library's package (see pages/pages.cmake).
#pragma once

#include <string_view>

namespace campaign {

// pages/campaign/campaign.html: the slots {{TITLE}}, {{STYLE}}, {{DATA}} and {{SCRIPT}} are filled in.
extern const std::string_view kCampaignPage;
extern const std::string_view kCampaignStyle;
extern const std::string_view kCampaignScript;

}  // namespace campaign

// The campaign's files: summary.json, summary.txt (what is printed), campaign.html.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "aggregate.h"

namespace campaign {

// What identifies a campaign, as summary.json's "campaign" object holds it.
using Facts = nlohmann::ordered_json;

// Runs the page carries one by one at most (the first ones); the summary covers every run.
constexpr std::size_t kPageRuns = 5000;

// `stopped`: what stopped a campaign before its end ("by SIGINT after 312 of 1000 runs"), or
// empty.
// The summary a person reads in ten seconds.
std::string FormatSummary(const Facts& facts, const Summary& s, const Plan& plan, const std::string& stopped = "");
nlohmann::ordered_json SummaryJson(const Facts& facts, const Summary& s, const Plan& plan,
                                   const std::string& stopped = "");
// One page that opens from disk with no network; `rows` are the first kPageRuns runs, `replays`
// the runs whose replay is in failures/.
std::string CampaignHtml(const Facts& facts, const Summary& s, const Plan& plan, const std::vector<RunRow>& rows,
                         const std::vector<long>& replays, const std::string& stopped = "");

// summary.json, summary.txt and campaign.html in `out` from its runs.csv, read a row at a time;
// prints the summary.
void WriteResults(const std::filesystem::path& out, const Facts& facts, const Plan& plan,
                  const std::string& stopped = "");

}  // namespace campaign

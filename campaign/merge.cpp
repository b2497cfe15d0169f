#include "merge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "output_file.h"
#include "replays.h"
#include "sampling.h"
#include "table.h"
#include "world.h"
#include "writers.h"

namespace campaign {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw host::HostError(host::kExitNoInput, "cannot open " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int Merge(const CampaignOptions& o) {
  if (o.out.empty()) throw host::HostError(host::kExitUsage, "campaign merge: expected --out DIR");
  Json facts;
  struct Shard {
    long k = 1, n = 1;
    fs::path dir;
  };
  std::vector<Shard> shards;
  for (const std::string& dir : o.merge) {
    Json j;
    try {
      j = Json::parse(ReadFile(fs::path(dir) / "summary.json"));
    } catch (const nlohmann::json::exception& e) {
      throw host::HostError(host::kExitDataErr,
                            dir + "/summary.json: expected a campaign's summary (" + e.what() + ")");
    }
    if (j.contains("stopped"))
      throw host::HostError(host::kExitDataErr, dir + ": expected a whole shard, but it was stopped " +
                                                    j["stopped"].get<std::string>() + "; fly it again");
    Json shard_facts = j.value("campaign", Json::object());
    const std::string shard = shard_facts.value("shard", std::string());
    shard_facts.erase("shard");
    if (facts.is_null())
      facts = shard_facts;
    else if (facts != shard_facts)
      throw host::HostError(host::kExitDataErr, dir + ": expected a shard of the same campaign as " + o.merge[0]);
    Shard sh;
    sh.dir = dir;
    if (!shard.empty()) ParseShard(shard, sh.k, sh.n);
    shards.push_back(sh);
  }
  std::sort(shards.begin(), shards.end(), [](const Shard& a, const Shard& b) { return a.k < b.k; });
  for (std::size_t i = 0; i < shards.size(); ++i)
    if (shards[i].n != static_cast<long>(shards.size()) || shards[i].k != static_cast<long>(i) + 1)
      throw host::HostError(host::kExitDataErr,
                            "campaign merge: expected each shard 1/N to N/N once, with N the number of directories");

  // the shards' rows one at a time, in order: shard K holds the runs after shard K-1's
  const fs::path out = o.out;
  std::error_code ec;
  // written over while it is read, a shard would be lost
  for (const Shard& sh : shards)
    if (fs::equivalent(out, sh.dir, ec))
      throw host::HostError(host::kExitUsage,
                            "campaign merge: expected --out a directory other than the shards', got " + o.out);
  fs::create_directories(out, ec);
  fs::remove_all(out / "failures", ec);
  const long total = facts.value("runs", 0L);
  // each shard replays the first failed runs of its own; the whole campaign's first are among them
  ReplayPicker picker;
  std::set<std::string> replayed;
  {
    std::ofstream csv(out / "runs.csv", std::ios::binary | std::ios::trunc);
    if (!csv) throw host::HostError(host::kExitCantCreate, "cannot write " + (out / "runs.csv").string());
    csv << RunsHeader() << '\n';
    long next = 0;
    for (const Shard& sh : shards) {
      RunsReader in((sh.dir / "runs.csv").string());
      for (RunRow r; in.Next(r); ++next) {
        if (picker.Take(r)) replayed.insert(ReplayFileName(r.index));
        if (r.index != next)
          throw host::HostError(host::kExitDataErr, "campaign merge: expected runs 0 to " + std::to_string(total - 1) +
                                                        " once each, in shard order; run " + std::to_string(next) +
                                                        " is missing or out of place in " + sh.dir.string());
        csv << FormatRow(r) << '\n';
      }
    }
    if (next != total)
      throw host::HostError(host::kExitDataErr,
                            "campaign merge: expected " + std::to_string(total) + " runs, got " + std::to_string(next));
    csv.close();
    if (!csv) throw host::HostError(host::kExitCantCreate, "cannot write " + (out / "runs.csv").string());
  }
  for (const Shard& sh : shards) {
    const fs::path failures = sh.dir / "failures";
    if (!fs::is_directory(failures, ec)) continue;
    for (const auto& f : fs::directory_iterator(failures)) {
      const std::string name = f.path().filename().string();
      const bool replay = name.size() > 12 && name.compare(name.size() - 12, 12, ".replay.html") == 0;
      if (!replay || replayed.count(name))
        outputs::WriteTextFile((out / "failures" / name).string(), ReadFile(f.path()));
    }
  }
  Plan plan;
  if (!facts.value("grid", std::string()).empty()) plan.grid = ParseGrid(facts["grid"].get<std::string>());
  plan.per_cell = facts.value("runs_per_cell", 0L);
  plan.runs = total;
  WriteResults(out, facts, plan);
  return 0;
}

}  // namespace campaign

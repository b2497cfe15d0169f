/*
 * Merge reads each shard directory's summary.json, checks that every shard records the same
 * campaign facts apart from its shard label and that the labels are exactly 1/N to N/N, then joins
 * their runs.csv rows into one file in shard order while checking that run indices run from 0 to
 * the campaign's run count. Failed runs' files are copied, keeping only the replay pages the
 * ReplayPicker chooses across the whole campaign, and WriteResults rebuilds the summaries.
 * Everything is written into a scratch folder beside --out and renamed in only after all checks
 * have passed.
 */
#include "merge.h"

#include <unistd.h>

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

// Reads the whole file as bytes; a file that cannot be opened is a no-input error, which Merge
// raises for a shard lacking summary.json and for an unreadable failed-run file.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw host::HostError(host::kExitNoInput, "cannot open " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What two campaigns' facts first differ in, as summary.json names it.
std::string Differs(const Json& a, const Json& b) {
  // a's keys are checked first, so a key whose value differs is named before one that b alone has;
  // e.g. a {runs:100, seed:1} and b {runs:100, seed:2} give "campaign.seed".
  for (const auto& [key, value] : a.items())
    if (!b.contains(key) || b[key] != value) return "campaign." + key;
  for (const auto& [key, value] : b.items())
    if (!a.contains(key)) return "campaign." + key;
  // Reached when no single key is found to differ, naming the facts as a whole.
  return "campaign";
}

// A folder of one's own, removed with whatever it holds when done.
struct Scratch {
  // Starts from an empty folder by removing anything already at the path; the error code is
  // reused, so only a failure of create_directories reaches the check.
  explicit Scratch(fs::path p) : path(std::move(p)) {
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path, ec);
    if (ec) throw host::HostError(host::kExitCantCreate, "cannot write directory " + path.string());
  }
  // Errors are swallowed because a destructor must not throw; this runs on every exit from Merge,
  // normal or by exception, and takes whatever is left inside, the old failures folder included.
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // Copying is deleted so that exactly one object removes the folder.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fs::path path;
};

}  // namespace

int Merge(const CampaignOptions& o) {
  if (o.out.empty()) throw host::HostError(host::kExitUsage, "campaign merge: expected --out DIR");
  Json facts;
  // k and n default to 1, so a summary without a shard label counts as shard 1/1.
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
    // A summary carrying "stopped" belongs to a shard cut short, whose runs would not be complete.
    if (j.contains("stopped"))
      throw host::HostError(host::kExitDataErr, dir + ": expected a whole shard, but it was stopped " +
                                                    j["stopped"].get<std::string>() + "; fly it again");
    Json shard_facts = j.value("campaign", Json::object());
    const std::string shard = shard_facts.value("shard", std::string());
    // The label is removed before comparing, since it is the one fact that differs between shards
    // of one campaign.
    shard_facts.erase("shard");
    // The first directory's facts become the reference that every later directory is compared
    // against.
    if (facts.is_null())
      facts = shard_facts;
    else if (facts != shard_facts)
      throw host::HostError(host::kExitDataErr, dir + ": expected a shard of the same campaign as " + o.merge[0] +
                                                    ", but its " + Differs(facts, shard_facts) + " differs");
    Shard sh;
    sh.dir = dir;
    if (!shard.empty()) ParseShard(shard, sh.k, sh.n);
    shards.push_back(sh);
  }
  // Sorting by k lets the check demand k == i+1 at each position: labels 2/3, 1/3, 3/3 in three
  // directories sort and pass, while 1/3, 1/3, 3/3 fails at the second position, as does any label
  // whose N is not 3.
  std::sort(shards.begin(), shards.end(), [](const Shard& a, const Shard& b) { return a.k < b.k; });
  for (std::size_t i = 0; i < shards.size(); ++i)
    if (shards[i].n != static_cast<long>(shards.size()) || shards[i].k != static_cast<long>(i) + 1)
      throw host::HostError(host::kExitDataErr,
                            "campaign merge: expected each shard 1/N to N/N once, with N the number of directories");

  const fs::path out = fs::path(o.out).lexically_normal();
  // Shared by the filesystem queries below; equivalent returns false when --out does not exist
  // yet, so a fresh --out passes.
  std::error_code ec;
  // written over while it is read, a shard would be lost
  for (const Shard& sh : shards)
    if (fs::equivalent(out, sh.dir, ec))
      throw host::HostError(host::kExitUsage,
                            "campaign merge: expected --out a directory other than the shards', got " + o.out);

  // everything is written into a folder of its own beside --out and checked on the way, then
  // moved in: a merge that fails leaves --out as it was
  const fs::path dir = out.filename().empty() ? out.parent_path() : out;
  // dir is --out without its trailing separator, since lexically_normal leaves "out/" with an
  // empty filename; the scratch folder sits in the same parent, e.g. ".out.merge-4242" for process
  // 4242, and the pid keeps concurrent merges apart.
  const Scratch scratch(dir.parent_path() / ("." + dir.filename().string() + ".merge-" + std::to_string(getpid())));
  const fs::path tmp = scratch.path;
  const long total = facts.value("runs", 0L);
  // each shard replays the first failed runs of its own; the whole campaign's first are among them
  ReplayPicker picker;
  // Filled with the replay file names of the runs the picker accepts while rows stream through,
  // before any failures folder is read.
  std::set<std::string> replayed;
  {
    // the shards' rows one at a time, in order: shard K holds the runs after shard K-1's
    std::ofstream csv(tmp / "runs.csv", std::ios::binary | std::ios::trunc);
    if (!csv) throw host::HostError(host::kExitCantCreate, "cannot write " + (tmp / "runs.csv").string());
    csv << RunsHeader() << '\n';
    // Counts rows across all shards, so each row's index must equal its place in the
    // concatenation: shard 1 holding runs 0 to 49 means shard 2's first row must be run 50.
    long next = 0;
    for (const Shard& sh : shards) {
      RunsReader in((sh.dir / "runs.csv").string());
      for (RunRow r; in.Next(r); ++next) {
        // The picker sees every row in campaign order; a row out of place is rejected on the next
        // line.
        if (picker.Take(r)) replayed.insert(ReplayFileName(r.index));
        if (r.index != next)
          throw host::HostError(host::kExitDataErr, "campaign merge: expected runs 0 to " + std::to_string(total - 1) +
                                                        " once each, in shard order; run " + std::to_string(next) +
                                                        " is missing or out of place in " + sh.dir.string());
        csv << FormatRow(r) << '\n';
      }
    }
    // Catches runs missing after the last shard's rows, which the per-row check cannot see.
    if (next != total)
      throw host::HostError(host::kExitDataErr,
                            "campaign merge: expected " + std::to_string(total) + " runs, got " + std::to_string(next));
    // The check after closing catches errors from the final flush.
    csv.close();
    if (!csv) throw host::HostError(host::kExitCantCreate, "cannot write " + (tmp / "runs.csv").string());
  }
  for (const Shard& sh : shards) {
    const fs::path failures = sh.dir / "failures";
    // A shard with no failures folder contributes nothing.
    if (!fs::is_directory(failures, ec)) continue;
    for (const auto& f : fs::directory_iterator(failures)) {
      const std::string name = f.path().filename().string();
      // 12 is the length of ".replay.html"; a shard's other failure files are always copied, its
      // replay pages only when the picker chose that run.
      const bool replay = name.size() > 12 && name.compare(name.size() - 12, 12, ".replay.html") == 0;
      if (!replay || replayed.count(name))
        outputs::WriteTextFile((tmp / "failures" / name).string(), ReadFile(f.path()));
    }
  }
  // The plan is rebuilt from the shared facts so that WriteResults summarises the campaign as one;
  // an empty grid leaves the default.
  Plan plan;
  if (!facts.value("grid", std::string()).empty()) plan.grid = ParseGrid(facts["grid"].get<std::string>());
  plan.per_cell = facts.value("runs_per_cell", 0L);
  plan.runs = total;
  WriteResults(tmp, facts, plan);

  // each file replaces its namesake at once; the old failures go with the scratch folder
  outputs::MakeDirectory(out.string());
  // rename replaces an existing file of the same name, so each output switches from old to new in
  // one step.
  auto move = [](const fs::path& from, const fs::path& to) {
    std::error_code e;
    fs::rename(from, to, e);
    if (e) throw host::HostError(host::kExitCantCreate, "cannot write " + to.string() + ": " + e.message());
  };
  for (const char* name : {"runs.csv", "summary.json", "summary.txt", "campaign.html"}) move(tmp / name, out / name);
  // The old failures folder is moved into scratch first, where the Scratch destructor removes it;
  // a merge with no failures then leaves --out with none.
  if (fs::exists(out / "failures", ec)) move(out / "failures", tmp / "failures.old");
  if (fs::exists(tmp / "failures", ec)) move(tmp / "failures", out / "failures");
  return 0;
}

}  // namespace campaign

// runs.csv: one row a run, every number exact to the last bit, so that a merge of shards
// reads back exactly what each shard flew.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "outcomes.h"

namespace campaign {

std::string RunsHeader();
std::string FormatRow(const RunRow& r);
// Reads one row; false (with `error` saying what was expected) for a line it cannot use.
bool ParseRow(const std::string& line, RunRow& r, std::string& error);
// Reads a runs.csv a row at a time, so that nothing holds the whole file.
class RunsReader {
 public:
  // Opens it and checks its header. Throws HostError: 66 if it cannot be read, 65 for a
  // header of another version.
  explicit RunsReader(const std::string& path);
  // The next row; false at the end. Throws HostError: 65 for a bad line (file:line), 66 if
  // reading fails.
  bool Next(RunRow& r);
  // The line just read, as it stands in the file.
  const std::string& Line() const { return line_; }

 private:
  std::string path_, line_;
  std::ifstream in_;
  int number_ = 0;
};

// The shortest decimal text that reads back as the same double; empty for NaN.
std::string Exact(double v);

}  // namespace campaign

// Files a run writes, so that none claims more than it holds: each is written under
// "<name>.part" and renamed to its name only once complete. A run stopped outright (a second
// Ctrl-C, a kill) leaves .part files, which end on whole blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace outputs {

// Creates the directory and its parents. Throws HostError (73) if it cannot.
void MakeDirectory(const std::string& dir);

// Writes a whole file through its .part name, creating its directory. Throws HostError (73)
// naming the file if it cannot.
void WriteTextFile(const std::string& path, std::string_view text);
// The same with the text in pieces, written one after the other.
void WriteTextFile(const std::string& path, const std::vector<std::string_view>& pieces);

// A file written as it goes, in large blocks. Callers append to Buffer() and call Written()
// when they have ended a line, so that every block written ends on a whole line.
class OutputFile {
 public:
  static constexpr std::size_t kBlock = 1 << 18;  // bytes held before they are written

  explicit OutputFile(std::string path);  // creates <path>.part; throws HostError (73)
  ~OutputFile();                          // an unfinished file keeps its .part name
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::string& Buffer() { return buf_; }
  // Writes the buffer once it holds a block. Throws HostError (73).
  void Written() {
    if (buf_.size() >= kBlock) Flush();
  }
  // Writes what the buffer holds. Throws HostError (73).
  void Flush();
  // Writes the rest, closes and renames the file to its name. Throws HostError (73).
  void Finish();
  const std::string& Path() const { return path_; }

 private:
  std::string path_, part_;
  int fd_ = -1;
  std::string buf_;
};

}  // namespace outputs

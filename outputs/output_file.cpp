/*
 * Writes output files under a "<path>.part" name with POSIX calls, and renames each to its path
 * only after every byte is written and the descriptor closed. WriteTextFile does this in one call.
 * OutputFile keeps the descriptor open, collects text in its buffer, writes whole buffers on Flush
 * and renames on Finish. Each failure becomes a HostError with kExitCantCreate that names the
 * final path.
 */
#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "world.h"

namespace outputs {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void CannotWrite(const std::string& what, const std::string& why) {
  throw host::HostError(host::kExitCantCreate, "cannot write " + what + (why.empty() ? "" : ": " + why));
}

int OpenPart(const std::string& path, const std::string& part) {
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) CannotWrite(path, std::strerror(errno));
  return fd;
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    // A write cut short by a signal is retried; any other failure, or a write of nothing, throws.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) CannotWrite(path, n < 0 ? std::strerror(errno) : "nothing written");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void CloseAndRename(int fd, const std::string& part, const std::string& path) {
  // A close error throws before the rename, so the file never takes its final name.
  if (::close(fd) != 0) CannotWrite(path, std::strerror(errno));
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    // errno is saved first because unlink may overwrite it.
    int err = errno;
    ::unlink(part.c_str());
    CannotWrite(path, std::strerror(err));
  }
}

}  // namespace

void MakeDirectory(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // is_directory also rejects a path that exists but is not a directory.
  if (ec || !fs::is_directory(dir)) CannotWrite("directory " + dir, ec ? ec.message() : "not a directory");
}

void WriteTextFile(const std::string& path, std::string_view text) { WriteTextFile(path, std::vector{text}); }

void WriteTextFile(const std::string& path, const std::vector<std::string_view>& pieces) {
  fs::path parent = fs::path(path).parent_path();
  // A bare file name has no parent, so no directory is made.
  if (!parent.empty()) MakeDirectory(parent.string());
  const std::string part = path + ".part";
  int fd = OpenPart(path, part);
  // On a failed write the descriptor is closed and the .part file removed before the error goes
  // on, so nothing partial remains.
  try {
    for (std::string_view text : pieces) WriteAll(fd, text.data(), text.size(), path);
  } catch (...) {
    ::close(fd);
    ::unlink(part.c_str());
    throw;
  }
  CloseAndRename(fd, part, path);
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)), part_(path_ + ".part") {
  fd_ = OpenPart(path_, part_);
  // Reserved past one block because Written flushes only once a block is reached, and the last
  // line may push the buffer beyond it.
  buf_.reserve(kBlock + kBlock / 4);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Flush() {
  if (buf_.empty()) return;
  WriteAll(fd_, buf_.data(), buf_.size(), path_);
  buf_.clear();
}

void OutputFile::Finish() {
  Flush();
  // fd_ is cleared before CloseAndRename, so the destructor never closes the descriptor again,
  // even when the rename throws.
  int fd = fd_;
  fd_ = -1;
  CloseAndRename(fd, part_, path_);
}

}  // namespace outputs

// A whole file that cannot be written (a full disk) is refused by name and leaves nothing behind:
// neither its name nor its .part.
#include "output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "world.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputFile, AWholeFileOnAFullDiskLeavesNothing) {
  const fs::path dir = fs::path(testing::TempDir()) / "output_file_full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "page.html").string();
  fs::create_symlink("/dev/full", path + ".part");
  try {
    outputs::WriteTextFile(path, std::vector<std::string_view>{"<html>", std::string(1 << 20, 'x')});
    ADD_FAILURE() << "written onto a full disk";
  } catch (const host::HostError& e) {
    EXPECT_EQ(e.code, host::kExitCantCreate);
    EXPECT_NE(std::string(e.what()).find("cannot write " + path + ": No space left on device"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::is_symlink(path + ".part"));
  fs::remove_all(dir);
}

}  // namespace

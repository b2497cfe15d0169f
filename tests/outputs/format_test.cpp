#include "format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A summary line names the scenario: a long name (or path) must come out whole, not cut at a
// buffer's end.
TEST(FormatTest, WritesWhatPrintfWritesWhateverItsLength) {
  for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 5000u}) {
    const std::string name(length, 'x');
    EXPECT_EQ(outputs::Format("  %s, %ld runs, seed %d", name.c_str(), 1000L, 7), "  " + name + ", 1000 runs, seed 7")
        << length;
  }
  EXPECT_EQ(outputs::Format("%8.3f|%-5s|", 3.14159, "ab"), "   3.142|ab   |");
}

}  // namespace

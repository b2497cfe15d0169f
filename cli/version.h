// `quarn --version`: the program's version and the module libraries it would load.
#pragma once

#include <string>

namespace cli {

// The version as the build sets it (the project's version in CMakeLists.txt).
const char* Version();

// "quarn VERSION", then every class file below config_dir/vessels with the module library it
// names (and whether that file is there in module_dir), or that it is a host-native class.
// Nothing is loaded.
std::string VersionText(const std::string& config_dir, const std::string& module_dir);

}  // namespace cli

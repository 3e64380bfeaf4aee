// Files of the source tree that tests read (golden texts, shipped configuration, fixtures).
#pragma once
#include <filesystem>
#include <string_view>

namespace krtest {

// The path of a file under the source tree: the tree named by KR_SOURCE_DIR when the test runner
// sets it, else the tree this test program was built from.
std::filesystem::path sourcePath(std::string_view relative);

} // namespace krtest

// What a program's GLSL declares once its variant's defines are in and its includes expanded:
// for tests that check every input the code hands a program has a declaration to land on, also
// for variants that no device here can compile (the ray query ones).
#pragma once
#include <string>
#include <vector>

namespace krtest {

// The built-in shader text of `file` (below the shaders folder) with the defines and includes in.
std::string resolvedShader(const std::string& file, const std::string& defines);
// The names among `names` that `source` declares neither as a uniform nor as a buffer block;
// an array element such as "dynLightPos[0]" counts as its array.
std::vector<std::string> undeclared(const std::string& source, const std::vector<std::string>& names);

} // namespace krtest

#include "support/SourceTree.h"

#include <cstdlib>

namespace krtest {

std::filesystem::path sourcePath(std::string_view relative)
{
    const char* fromRunner = std::getenv("KR_SOURCE_DIR");
    return std::filesystem::path(fromRunner ? fromRunner : KR_SOURCE_ROOT) / relative;
}

} // namespace krtest

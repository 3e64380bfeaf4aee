#include "support/WorkingFolder.h"

namespace krtest {

WorkingFolder::WorkingFolder(const std::string& config) : m_previous(std::filesystem::current_path())
{
    if (!config.empty())
        writeFile(m_folder / "config.json", config);
    std::filesystem::current_path(m_folder.path());
}

WorkingFolder::~WorkingFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

} // namespace krtest

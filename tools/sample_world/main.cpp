// tarvok-sample-world <folder> [navbake]: writes the sample world into the folder; given the path
// of tarvok-navbake, also bakes the map's navigation data file with it.
#include "SampleWorld.h"

#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Runs navbake on the sample map and resources; true when it succeeds.
bool bakeNavigationData(const std::string& navbake, const std::filesystem::path& folder)
{
    std::string map = (folder / SampleWorld::kMap).string();
    std::string resources = (folder / SampleWorld::kResources).string();
    std::string program = navbake;
    std::vector<char*> args{program.data(), map.data(), resources.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: tarvok-sample-world <folder> [navbake]\n";
        return 2;
    }
    const std::string problem = SampleWorld::write(argv[1]);
    if (!problem.empty()) {
        std::cerr << "tarvok-sample-world: " << problem << "\n";
        return 1;
    }
    if (argc == 3 && !bakeNavigationData(argv[2], argv[1])) {
        std::cerr << "tarvok-sample-world: baking the navigation data with " << argv[2] << " failed\n";
        return 1;
    }
    std::cout << "Sample world written to " << argv[1] << "\n";
    return 0;
}

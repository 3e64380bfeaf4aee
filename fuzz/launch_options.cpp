// Feeds arbitrary command lines (arguments separated by NUL bytes) to the launch option parser
// and arbitrary texts to the build number parser, checking the promises both make.
#include "platform/KRGameVersion.h"
#include "platform/KRLaunchOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments{"tarvok"};
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\0', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        arguments.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);

    const KRLaunchOptions options = KRLaunchOptions::parse(static_cast<std::int32_t>(arguments.size()), argv.data());
    if ((options.server && (!options.headless || options.skipMenu)) || (options.headless && options.renderer != "null")) {
        std::abort();
    }
    if (KRGameVersion::parse(input) > 999999999u) {
        std::abort();
    }
    return 0;
}

// Runs the platform tests' child program (tests/platform/child) with a mode and its arguments.
#pragma once
#include "support/ChildProcess.h"

#include <string>
#include <vector>

namespace krtest {

// Sanitizer settings under which the child's own fatal-signal handlers run and report.
inline const char* const kCrashChildSanitizerOptions =
    "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:allow_user_segv_handler=1:use_sigaltstack=0:"
    "detect_leaks=0";

inline ChildResult runPlatformChild(const std::vector<std::string>& args, ChildOptions options = {})
{
    options.args = args;
    return runChild(KR_PLATFORM_CHILD, options);
}

inline std::string platformChildPath()
{
    return KR_PLATFORM_CHILD;
}

} // namespace krtest

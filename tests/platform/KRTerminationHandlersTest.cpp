#include "platform/KRTerminationHandlers.h"

#include "PlatformChild.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(TerminationHandlers, FirstSignalAsksForAnOrderlyCloseSecondEndsAtOnce)
{
    struct Case {
        int signals;
        int exitCode;
        bool closedInOrder;
    };
    const Case cases[] = {{1, 0, true}, {2, 143, false}};
    for (const Case& c : cases) {
        auto result = krtest::runPlatformChild({"terminate", std::to_string(c.signals)});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.signals << " signals: " << result.out << result.err;
        EXPECT_FALSE(result.signaled);
        EXPECT_THAT(result.out, ::testing::HasSubstr("[Shutdown] Termination handlers installed (SIGINT, SIGTERM, SIGHUP)"
                                                     " — GPU leak report will run on exit\n"));
        EXPECT_EQ(result.out.find("[Shutdown] closing in order\n") != std::string::npos, c.closedInOrder);
    }
}

} // namespace

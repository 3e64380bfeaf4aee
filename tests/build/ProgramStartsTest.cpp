#include "support/ChildProcess.h"

#include <gtest/gtest.h>

TEST(Program, HeadlessRunExitsCleanly)
{
    krtest::ChildOptions options;
    options.args = {"--headless"};
    auto result = krtest::runChild(krtest::tarvokBinary(), options);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

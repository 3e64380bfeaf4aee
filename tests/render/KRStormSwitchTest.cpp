// The storm switch reads KR_STORM once and keeps the answer until reset.
#include "render/core/KRStormSwitch.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(StormSwitch, KeptFromTheFirstQueryUntilReset)
{
    struct Case {
        const char* value; // null: unset
        bool on;
    };
    for (const Case& c : {Case{"insane", true}, Case{nullptr, false}, Case{"Insane", false}, Case{"insane ", false},
                          Case{"1", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        krtest::ScopedEnvironment environment;
        if (c.value != nullptr) {
            environment.set("KR_STORM", c.value);
        } else {
            environment.unset("KR_STORM");
        }
        krResetStormSwitch();
        EXPECT_EQ(krInsaneStorm(), c.on);
        environment.set("KR_STORM", c.on ? "calm" : "insane");
        EXPECT_EQ(krInsaneStorm(), c.on) << "the first answer is kept";
    }
    krResetStormSwitch();
}

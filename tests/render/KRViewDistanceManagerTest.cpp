// The one view distance: base times multiplier raised to the vision floor, then the caps.
#include "render/core/KRViewDistanceManager.h"

#include <gtest/gtest.h>

class ViewDistance : public testing::Test {
protected:
    void SetUp() override { manager.reset(); }
    void TearDown() override { manager.reset(); }

    KRViewDistanceManager& manager = KRViewDistanceManager::instance();
};

TEST_F(ViewDistance, FloorThenCapsDecideTheShaderDistance)
{
    struct Case {
        const char* what;
        float base, multiplier, floor, localCap, missionRange;
        float effective, shader;
    };
    for (const Case& c : {Case{"halved by the map", 16000, 0.5f, 0, 0, 0, 8000, 8000},
                          Case{"the floor wins", 16000, 0.1f, 2000, 0, 0, 2000, 2000},
                          Case{"the host's range lowers", 16000, 0.5f, 0, 0, 3000, 8000, 3000},
                          Case{"a larger host range is no cap", 16000, 0.5f, 0, 0, 9000, 8000, 8000},
                          Case{"a host range of 0 is none", 16000, 0.5f, 0, 0, 0, 8000, 8000},
                          Case{"a negative host range is none", 16000, 0.5f, 0, 0, -5, 8000, 8000},
                          Case{"the host's range goes below the floor", 16000, 0.1f, 2000, 0, 1500, 2000, 1500},
                          Case{"local cap, then the host's", 16000, 1, 0, 5000, 6000, 16000, 5000},
                          Case{"the lower of both caps", 16000, 1, 0, 5000, 4000, 16000, 4000}}) {
        SCOPED_TRACE(c.what);
        manager.reset();
        manager.updateBaseViewDistance(c.base);
        manager.setVisibilityMultiplier(c.multiplier);
        manager.setVisionRangeFloor(c.floor);
        manager.viewDistanceCap = c.localCap;
        manager.missionViewRange = c.missionRange;
        EXPECT_EQ(manager.effectiveViewDistance, c.effective);
        EXPECT_EQ(manager.shaderViewDistance(), c.shader);
    }
}

TEST_F(ViewDistance, AnEqualValueRecomputesNothing)
{
    EXPECT_EQ(manager.effectiveViewDistance, 16000.0f);
    EXPECT_EQ(manager.frameBudgetMs, 11.1f);
    // A stale effective distance shows whether a setter recomputed it.
    manager.effectiveViewDistance = 1.0f;
    manager.updateBaseViewDistance(16000.0f);
    manager.setVisibilityMultiplier(1.0f);
    manager.setVisionRangeFloor(0.0f);
    EXPECT_EQ(manager.effectiveViewDistance, 1.0f);
    manager.setVisionRangeFloor(10.0f);
    EXPECT_EQ(manager.effectiveViewDistance, 16000.0f);
}

TEST_F(ViewDistance, NullProgramsAreIgnored)
{
    manager.applyToShader(nullptr);
    manager.applyMapModeToShader(nullptr);
}

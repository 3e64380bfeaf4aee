// The entity pool: bodies pre-warmed per model, taken from the front and given back at the back,
// counted as hits and misses, capped by maxPooled on return, and readied for reuse at the origin
// with their clip restarted 0.1 s ahead.
#include "ai/KRAIEntityPool.h"

#include "legacy/assets/V2CarFilePreloader.h"
#include "network/KRRemotePlayerController.h"
#include "support/CreatureMapRig.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <utility>

std::ostream& operator<<(std::ostream& out, const PoolStats& s)
{
    return out << "{available " << s.available << ", acquired " << s.acquired << ", released " << s.released
               << ", hits " << s.hits << ", misses " << s.misses << "}";
}

namespace {

using krtest::CreatureTestWorld;

struct EntityPoolTest : ::testing::Test {
    EntityPoolTest()
    {
        rig.load(CreatureTestWorld::Map::Flat);
        model = rig.modelPath().string();
        testing::internal::CaptureStdout();
    }
    ~EntityPoolTest() override
    {
        log += testing::internal::GetCapturedStdout();
        if (HasFailure()) {
            std::cerr << log;   // failures were printed into the capture too
        }
    }

    // What was printed since the last call.
    std::string printed()
    {
        log += testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return std::exchange(log, std::string());
    }

    KRAIEntityPool::PoolConfig config(std::int32_t prewarm, std::int32_t maxPooled = 10) const
    {
        KRAIEntityPool::PoolConfig made;
        made.modelFile = model;
        made.animation = "IDLE";
        made.prewarmCount = prewarm;
        made.maxPooled = maxPooled;
        return made;
    }

    krtest::CreatureMapRig rig;
    krtest::ScriptedClock clock{100.0};
    V2CarFilePreloader preloader;
    KRAIEntityPool pool{nullptr, &preloader, rig.map(), rig.resources()};
    std::string model;
    std::string log;
};

TEST_F(EntityPoolTest, StatsOfHitsMissesAndReturns)
{
    pool.prewarm(config(2));
    EXPECT_NE(printed().find("[EntityPool] Pre-warmed 2 entities successfully"), std::string::npos);

    struct Step {
        const char* what;
        bool take;   // else give back the last body taken
        bool hit;
        PoolStats after;
    };
    const Step steps[] = {
        {"first take", true, true, {1, 1, 0, 1, 0}},
        {"second take", true, true, {0, 2, 0, 2, 0}},
        {"empty queue", true, false, {0, 2, 0, 2, 1}},
        {"give one back", false, false, {1, 2, 1, 2, 1}},
        {"take it again", true, true, {0, 3, 1, 3, 1}},
    };
    std::vector<KRAIEntityPool::Body> taken;
    for (const Step& step : steps) {
        if (step.take) {
            KRAIEntityPool::Body body = pool.tryAcquire(model, "WALK");
            EXPECT_EQ(body != nullptr, step.hit) << step.what;
            if (body) {
                taken.push_back(body);
            }
        } else {
            pool.release(taken.back(), model);
            taken.pop_back();
        }
        EXPECT_EQ(pool.getStats(model), step.after) << step.what;
    }
    EXPECT_EQ(pool.getStats("never pooled"), PoolStats{}) << "an unknown model is all zeros";
}

TEST_F(EntityPoolTest, AMissMakesABodyAndCreatesThePool)
{
    EXPECT_EQ(pool.tryAcquire(model, "IDLE"), nullptr);
    EXPECT_EQ(pool.getStats(model), PoolStats{}) << "tryAcquire of an unknown model leaves no trace";

    KRAIEntityPool::Body body = pool.acquire(model, "WALK", {});
    ASSERT_NE(body, nullptr);
    EXPECT_NE(printed().find("[EntityPool] Pool miss for " + model + " - creating synchronously (may cause FPS blip)"),
              std::string::npos);
    EXPECT_EQ(body->getCurrentAnimation(), "WALK");
    EXPECT_EQ(pool.getStats(model), (PoolStats{0, 1, 0, 0, 1}));

    pool.release(body, model);
    EXPECT_EQ(pool.getStats(model), (PoolStats{1, 1, 1, 0, 1})) << "the body made on the miss is pooled";
    EXPECT_EQ(pool.acquire(model, "RUN", {}), body) << "and handed out again";
    EXPECT_EQ(pool.getStats(model), (PoolStats{0, 2, 1, 1, 1}));

    EXPECT_EQ(pool.acquire("missing.car", "IDLE", {}), nullptr);
    EXPECT_NE(printed().find("[EntityPool] Cannot create entity - CAR file failed to load: missing.car"),
              std::string::npos);
    EXPECT_EQ(pool.getStats("missing.car"), (PoolStats{0, 1, 0, 0, 1}));
}

TEST_F(EntityPoolTest, ReturnsBeyondMaxPooledAreDroppedButPrewarmIgnoresIt)
{
    std::vector<KRAIEntityPool::Body> made;
    for (int i = 0; i < 12; ++i) {
        made.push_back(pool.createEntity(model, "IDLE", {}));
    }
    pool.acquire(model, "IDLE", {});   // a pool of the default size 10
    for (const KRAIEntityPool::Body& body : made) {
        pool.release(body, model);
    }
    EXPECT_EQ(pool.getStats(model).available, 10);
    EXPECT_EQ(pool.getStats(model).released, 10) << "the eleventh and twelfth were dropped";

    const std::filesystem::path otherPath = rig.folder() / "OTHER.CAR";
    std::filesystem::copy_file(rig.modelPath(), otherPath);
    const std::string other = otherPath.string();
    pool.prewarm(config(3, 2));
    pool.prewarm({other, "IDLE", {}, 4, 2});
    pool.prewarm({other, "IDLE", {}, 4, 2});
    EXPECT_NE(printed().find("[EntityPool] Pre-warmed 8 entities successfully"), std::string::npos)
        << "prewarm twice adds its count each time, past maxPooled";
    pool.release(pool.createEntity(other, "IDLE", {}), other);
    EXPECT_EQ(pool.getStats(other).released, 0) << "a full queue keeps nothing more";

    pool.prewarm({"missing.car", "IDLE", {}, 3, 10});
    EXPECT_NE(printed().find("[EntityPool] Pre-warmed 0 entities successfully"), std::string::npos);
    pool.release(nullptr, model);
    pool.clear();
    EXPECT_EQ(pool.getStats(model), PoolStats{});
}

TEST_F(EntityPoolTest, ATakenBodyStandsAtTheOriginWithItsClipRestartingATenthAhead)
{
    pool.prewarm(config(1));
    KRAIEntityPool::Body body = pool.tryAcquire(model, "WALK");
    ASSERT_NE(body, nullptr);
    body->setPosition({500.0f, 3.0f, 700.0f});
    clock.set(250.0);
    pool.release(body, model);
    EXPECT_EQ(body->getCurrentAnimation(), "IDLE") << "returned bodies take the pool's clip";
    EXPECT_DOUBLE_EQ(body->animationStartTime, 250.1);
    EXPECT_EQ(body->getPosition(), glm::vec3(0.0f));

    clock.set(300.0);
    KRAIEntityPool::Body again = pool.tryAcquire(model, "RUN");
    ASSERT_EQ(again, body);
    EXPECT_EQ(again->getCurrentAnimation(), "RUN");
    EXPECT_DOUBLE_EQ(again->animationStartTime, 300.1);
    EXPECT_EQ(again->getPosition(), glm::vec3(0.0f));
    EXPECT_EQ(again->getVelocity(), glm::vec3(0.0f)) << "no velocity from the old place to the origin";
    EXPECT_EQ(again->getCurrentSpeed(), 0.0f);
}

} // namespace

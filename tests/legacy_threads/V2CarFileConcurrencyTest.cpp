// Many threads asking a fresh model for what it builds lazily: each description is built
// once, logged once, and every thread sees the same published object. Also run on its own
// under ThreadSanitizer (scripts/fuzz).
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "player/core/KRLocomotionRecipe.h"
#include "player/core/KRStanceClipRecipe.h"
#include "support/LegacyCarWriter.h"
#include "support/TempDirectory.h"

#include <barrier>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace

TEST(V2CarFileConcurrency, LazyPartsAreBuiltOnceWhenManyThreadsAskAtOnce)
{
    krtest::TempDirectory folder;
    const auto path = krtest::LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR");
    KRLocomotionRecipe locomotion;
    locomotion.enabled = true;
    locomotion.idle = "Hr_idle";
    locomotion.walk = "Hr_walk";
    locomotion.grips = {{"rifle", "", ""}};
    KRStanceClipRecipe stance;
    stance.base = "IDLE";
    stance.crouch = "Crouch";
    stance.stand = "Stand";

    for (int threads : {16, 32}) {
        SCOPED_TRACE(threads);
        testing::internal::CaptureStdout();
        V2CarFile model(path.string());
        std::barrier start(threads);
        std::vector<const void*> skeletons(threads), gaits(threads), anchors(threads);
        std::vector<std::shared_ptr<KRAnimation>> walks(threads), crouches(threads), grips(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                // Half the threads start from clips, half from the descriptions.
                if (t % 2 == 0) {
                    model.ensureLocomotionClips(locomotion);
                    model.ensureStanceClips(stance);
                }
                skeletons[t] = model.getSkeleton();
                gaits[t] = model.getGaitTable();
                anchors[t] = model.getHandAnchors();
                model.ensureLocomotionClips(locomotion);
                model.ensureStanceClips(stance);
                walks[t] = model.findAnimation("Hr_walk");
                crouches[t] = model.findAnimation("Crouch");
                grips[t] = model.findAnimation("Hr_walk~rifle");
                model.findAnimation("urn:index:1");
                model.getAnimationNames();
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(occurrences(log, "[CarSkeleton] RigidBody: 3 bones"), 1u);
        EXPECT_EQ(occurrences(log, "[GaitTable] RigidBody:"), 1u);
        EXPECT_EQ(occurrences(log, "[Locomotion] RigidBody: built 'Hr_idle'"), 1u);
        EXPECT_EQ(occurrences(log, "held in grip 'rifle'"), 1u);
        EXPECT_EQ(occurrences(log, "for 'Crouch'"), 1u);
        for (int t = 0; t < threads; ++t) {
            EXPECT_NE(skeletons[t], nullptr);
            EXPECT_EQ(skeletons[t], skeletons[0]);
            EXPECT_EQ(gaits[t], gaits[0]);
            EXPECT_EQ(anchors[t], anchors[0]);
            ASSERT_TRUE(walks[t]);
            EXPECT_EQ(walks[t], walks[0]);
            EXPECT_EQ(crouches[t], crouches[0]);
            EXPECT_EQ(grips[t], grips[0]);
        }
    }
}

// Many threads asking for one model clip's animation texture at once: the texture is built and
// uploaded once and every thread gets that one. Also run under ThreadSanitizer (scripts/fuzz).
#include "legacy/KRAnimation.h"
#include "legacy/KRAnimationTexture.h"
#include "support/ModelDeviceScope.h"

#include <barrier>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<KRAnimation> walkingClip()
{
    const std::vector<CarVertex> vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}};
    CarFace face;
    face.v[0] = 0, face.v[1] = 1, face.v[2] = 2;
    auto clip = std::make_shared<KRAnimation>("Walk", 10, 4, 400);
    std::vector<std::int16_t> frames;
    for (int f = 0; f < 4; ++f)
        for (const CarVertex& v : vertices)
            frames.insert(frames.end(), {std::int16_t((v.x + f) * 8), std::int16_t(v.y * 8), std::int16_t(v.z * 8)});
    clip->setAnimationData(std::move(frames), 3, {face}, vertices);
    return clip;
}

} // namespace

TEST(ModelAnimationCacheConcurrency, OneKeyAskedForByManyThreadsBuildsOneTexture)
{
    krtest::ModelDeviceScope modelDevice;
    const std::shared_ptr<KRAnimation> clip = walkingClip();
    for (int threads : {16, 32}) {
        SCOPED_TRACE(threads);
        KRGeometry::clearAnimationCache();
        testing::internal::CaptureStdout();
        std::barrier start(threads);
        std::vector<std::shared_ptr<KRAnimationTexture>> textures(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                start.arrive_and_wait();
                textures[t] = KRGeometry::ensureAnimationTexture("Rex::Walk", clip, clip->getFrameCount());
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(textures[0]);
        for (const auto& texture : textures) {
            EXPECT_EQ(texture, textures[0]);
        }
        EXPECT_EQ(textures[0]->debugName, "Rex::Walk");
        std::size_t uploads = 0;
        for (std::size_t at = log.find("MB to GPU (Rex::Walk)"); at != std::string::npos; at = log.find("MB to GPU", at + 1)) {
            ++uploads;
        }
        EXPECT_EQ(uploads, 1u);
    }
}

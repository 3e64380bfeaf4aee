#include "ai/KRGeometryTemplateCache.h"

#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>

using krtest::LegacyCarWriter;
using krtest::TempDirectory;

namespace {

// A model of `triangles` triangles side by side, with a WALK clip unless `clips` is false.
std::filesystem::path writeModel(const TempDirectory& folder, const std::string& file, int triangles, bool clips = true)
{
    LegacyCarWriter writer;
    std::vector<glm::vec3> pose;
    for (int i = 0; i < triangles; ++i) {
        const float x = static_cast<float>(i) * 2.0f;
        for (const glm::vec3& corner : {glm::vec3(x, 0, 0), glm::vec3(x + 1, 0, 0), glm::vec3(x, 0, 1)}) {
            writer.vertex(corner);
            pose.push_back(corner);
        }
        writer.face(3 * i, 3 * i + 1, 3 * i + 2);
    }
    writer.texture(1);
    if (clips) writer.animation("WALK", 10, {pose, pose});
    return writer.writeTo(folder / file);
}

std::shared_ptr<V2CarFile> loadModel(const std::filesystem::path& path)
{
    testing::internal::CaptureStdout();
    auto model = std::make_shared<V2CarFile>(path.string());
    testing::internal::GetCapturedStdout();
    return model;
}

std::size_t facesOf(const std::shared_ptr<KRGeometry>& geometry)
{
    return geometry ? geometry->getIndices().size() / 3 : 0;
}

} // namespace

TEST(KRGeometryTemplateCache, WarmingAModelTwiceBuildsOneTemplate)
{
    krtest::ModelDeviceScope devices;
    TempDirectory folder;
    const auto model = loadModel(writeModel(folder, "TWO.CAR", 2));
    KRGeometryTemplateCache cache;
    testing::internal::CaptureStdout();
    cache.prewarm(model, "two", "");
    cache.prewarm(model, "two", "");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, testing::ContainsRegex("^\\[ClassicAI\\] Pre-warmed geometry template for 0x[0-9a-f]+ \\(2 faces\\)\n"));
    EXPECT_EQ(log.find("Pre-warmed geometry"), log.rfind("Pre-warmed geometry")) << log;
    EXPECT_EQ(cache.size(), 1u);
    testing::internal::CaptureStdout();
    const auto first = cache.templateFor(model, model->getFirstAnimation().lock(), "Raptor");
    const auto second = cache.templateFor(model, model->getFirstAnimation().lock(), "Raptor");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a warm template is not built again";
    EXPECT_EQ(first, second);
    EXPECT_EQ(facesOf(first), 2u);
}

TEST(KRGeometryTemplateCache, ModelsWithoutClipsAreNotCached)
{
    krtest::ModelDeviceScope devices;
    TempDirectory folder;
    const auto bare = loadModel(writeModel(folder, "BARE.CAR", 1, false));
    const auto walker = loadModel(writeModel(folder, "WALKER.CAR", 3));
    KRGeometryTemplateCache cache;
    testing::internal::CaptureStdout();
    cache.prewarm(bare, "bare", "");
    cache.prewarm(nullptr, "none", "");
    EXPECT_EQ(cache.templateFor(bare, nullptr, "Ghost"), nullptr);
    const auto built = cache.templateFor(walker, walker->getFirstAnimation().lock(), "Raptor");
    cache.clear();
    cache.clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ClassicAI] Cached geometry template for 'Raptor' (3 faces)\n"
              "[ClassicAI] Geometry template cache cleared\n"
              "[ClassicAI] Geometry template cache cleared\n");
    EXPECT_EQ(facesOf(built), 3u);
    EXPECT_EQ(cache.size(), 0u);
}

// A model loaded at the address of a freed one gets its own mesh, not the freed model's.
TEST(KRGeometryTemplateCache, AnEntryDoesNotOutliveItsModel)
{
    krtest::ModelDeviceScope devices;
    TempDirectory folder;
    const auto small = writeModel(folder, "SMALL.CAR", 1);
    const auto large = writeModel(folder, "LARGE.CAR", 4);
    alignas(V2CarFile) static unsigned char storage[sizeof(V2CarFile)];
    const auto at = [](const std::filesystem::path& path) {
        return std::shared_ptr<V2CarFile>(new (storage) V2CarFile(path.string()), [](V2CarFile* m) { m->~V2CarFile(); });
    };
    KRGeometryTemplateCache cache;
    testing::internal::CaptureStdout();
    std::shared_ptr<V2CarFile> first = at(small);
    cache.prewarm(first, "small", "");
    EXPECT_EQ(facesOf(cache.templateFor(first, first->getFirstAnimation().lock(), "Small")), 1u);
    first.reset();
    EXPECT_EQ(cache.size(), 0u);
    const std::shared_ptr<V2CarFile> second = at(large);
    ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(storage));
    EXPECT_EQ(facesOf(cache.templateFor(second, second->getFirstAnimation().lock(), "Large")), 4u);
    cache.prewarm(second, "large", "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(cache.size(), 1u);
}

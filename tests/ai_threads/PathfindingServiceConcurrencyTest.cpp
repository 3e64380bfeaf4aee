// 300 simulated creatures on the AI worker pool post, read and cancel path requests and cast
// vision cones while another thread runs the service's per-frame update; every answer must equal
// the one the same request gets when posted alone.
#include "ai/KRPathfindingService.h"
#include "ai/KRThreadPool.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/LegacyMapWriter.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <thread>

namespace {

using Service = KRPathfindingService;
constexpr int kCreatures = 300;

// A 256-tile map with a post (12 units wide, 20 high) on every eighth tile of every eighth row,
// and a ridge of raised ground.
std::unique_ptr<Service> makeService()
{
    auto rsc = std::make_shared<V2MapRscFile>();
    KRWorldModel::ObjectInfo post;
    post.radius = 12 * 16;
    post.yHi = 20 * 16;
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
    models.push_back(std::make_unique<KRWorldModel>(post));
    rsc->setWorldModels(std::move(models));
    krtest::LegacyMapWriter writer(KRMapType::Small);
    for (int y = 4; y < 256; y += 8) {
        for (int x = 4; x < 256; x += 8) {
            writer.object(x, y, 1);
        }
        writer.height(100, y, 40);
    }
    const std::string bytes = writer.bytes();
    const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto map = std::make_shared<V2MapFile>(KRMapType::Small, view, "posts.map", rsc, false);
    return std::make_unique<Service>(map, rsc, nullptr, "");
}

struct Answer {
    bool directClear = false;
    float directClearDistance = -1.0f;
    Service::VisionConeResult cone;
};

Service::PathRequest requestOf(int creature)
{
    Service::PathRequest request;
    request.requesterId = static_cast<std::uint64_t>(creature);
    request.start = {40.0f + 200.0f * static_cast<float>(creature % 20), 0.0f, 40.0f + 250.0f * static_cast<float>(creature / 20)};
    request.goal = request.start + glm::vec3(60.0f * std::sin(creature * 0.7f), 0.0f, 60.0f * std::cos(creature * 0.7f));
    request.maxRayDistance = 100.0f;
    request.bodySize = creature % 4 == 0 ? 10.0f : 2.0f;
    request.objectIgnoreSize = 8.0f;
    request.preferWideTurns = creature % 2 == 0;
    return request;
}

Service::VisionConeResult coneOf(const Service& service, int creature)
{
    return service.checkVisionCone(requestOf(creature).start, creature * 0.1f, 3.14159265f / 6.0f, 120.0f, 20.0f,
                                   creature % 3 == 0 ? 2.0f : 0.0f);
}

void expectSameAnswer(const Answer& concurrent, const Answer& serial, int creature)
{
    EXPECT_EQ(concurrent.directClear, serial.directClear) << creature;
    EXPECT_EQ(concurrent.directClearDistance, serial.directClearDistance) << creature;
    EXPECT_EQ(concurrent.cone.bestHeading, serial.cone.bestHeading) << creature;
    EXPECT_EQ(concurrent.cone.maxClear, serial.cone.maxClear) << creature;
    EXPECT_EQ(concurrent.cone.minClear, serial.cone.minClear) << creature;
    EXPECT_EQ(concurrent.cone.blockedRays, serial.cone.blockedRays) << creature;
}

struct Creature {
    std::uint64_t request = 0;
    bool cancelledOnce = false;
    bool done = false;
    Answer answer;
};

// One AI step: post when nothing is open; an odd creature cancels its first request unread;
// once the straight ray has been cast, take its answer and cancel.
void step(Service& service, Creature& creature, int index)
{
    if (creature.done) {
        return;
    }
    creature.answer.cone = coneOf(service, index);
    if (creature.request == 0) {
        creature.request = service.requestPath(requestOf(index));
        return;
    }
    if (index % 2 == 1 && !creature.cancelledOnce) {
        service.cancelRequest(creature.request);
        creature.cancelledOnce = true;
        creature.request = 0;
        return;
    }
    const Service::PathResult result = service.getPathResult(creature.request);
    if (result.status == Service::Nothing) {
        creature.request = 0;   // erased as finished before it was read: ask again
        return;
    }
    if (result.raysCast >= 1) {
        creature.answer.directClear = result.directClear;
        creature.answer.directClearDistance = result.directClearDistance;
        service.cancelRequest(creature.request);
        creature.done = true;
    }
}

TEST(PathfindingServiceThreads, CreaturesOnThePoolGetTheAnswersOfSerialRequests)
{
    std::vector<Answer> serial(kCreatures);
    {
        std::unique_ptr<Service> service = makeService();
        for (int i = 0; i < kCreatures; ++i) {
            const std::uint64_t id = service->requestPath(requestOf(i));
            service->update(1.0 + i, 0.033f);
            const Service::PathResult result = service->getPathResult(id);
            ASSERT_GE(result.raysCast, 1);
            serial[i] = {result.directClear, result.directClearDistance, coneOf(*service, i)};
            service->cancelRequest(id);
        }
    }

    std::unique_ptr<Service> service = makeService();
    std::vector<Creature> creatures(kCreatures);
    std::atomic<int> framesStarted{0};
    std::atomic<bool> finished{false};
    std::thread mainThread([&] {
        int updated = 0;
        while (!finished.load()) {
            if (framesStarted.load() > updated) {
                ++updated;
                service->update(updated * 0.033, 0.033f);
            } else {
                std::this_thread::yield();
            }
        }
    });
    KRThreadPool& pool = getAIThreadPool();
    int frames = 0;
    for (; frames < 2000; ++frames) {
        framesStarted.fetch_add(1);
        pool.parallelFor(creatures.size(), [&](std::size_t i) { step(*service, creatures[i], static_cast<int>(i)); });
        if (std::all_of(creatures.begin(), creatures.end(), [](const Creature& c) { return c.done; })) {
            break;
        }
    }
    finished.store(true);
    mainThread.join();
    ASSERT_LT(frames, 2000) << "every creature got its answer";
    for (int i = 0; i < kCreatures; ++i) {
        expectSameAnswer(creatures[i].answer, serial[i], i);
    }
    EXPECT_GT(std::count_if(serial.begin(), serial.end(), [](const Answer& a) { return !a.directClear; }), 10);
    EXPECT_GT(std::count_if(serial.begin(), serial.end(), [](const Answer& a) { return a.directClear; }), 10);
}

} // namespace

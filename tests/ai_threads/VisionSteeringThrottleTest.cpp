// Sixteen AI workers reach the creatures' process-wide vision steering turn at once: within each
// half second exactly one of them takes it.
#include "ai/KRClassicAIController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

namespace {

constexpr int kSteeringWorkers = 16;
constexpr int kSteeringRounds = 50;

TEST(VisionSteeringThrottle, SixteenWorkersPassTheHalfSecondThrottleOnceARound)
{
    const double start = KRClassicAIController::s_lastVisionSteeringTime.load() + 1000.0;
    std::vector<std::atomic<int>> passed(kSteeringRounds);
    std::barrier sync(kSteeringWorkers);
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kSteeringWorkers; ++worker) {
        workers.emplace_back([&, worker] {
            for (int round = 0; round < kSteeringRounds; ++round) {
                sync.arrive_and_wait();
                // Each worker's clock reads a little later than the last; all within the round.
                const double now = start + round * 0.5 + worker * 0.01;
                if (KRClassicAIController::claimVisionSteering(now)) passed[std::size_t(round)].fetch_add(1);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (int round = 0; round < kSteeringRounds; ++round) EXPECT_EQ(passed[std::size_t(round)].load(), 1) << "round " << round;
}

} // namespace

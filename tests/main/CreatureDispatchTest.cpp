// Creature AI steps: seven active creatures run on the calling thread, eight on the pool when it
// has workers; every creature's step runs once either way.
#include "main/KRCreatureDispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

namespace {

TEST(CreatureDispatch, MoreThanSevenActiveCreaturesGoToThePoolWhenItHasWorkers)
{
    struct Case {
        std::size_t active, workers;
        bool pooled;
    };
    for (const Case c : {Case{7, 3, false}, Case{8, 3, true}, Case{8, 0, false}, Case{0, 3, false}}) {
        std::size_t poolLoops = 0;
        KRServiceSeams services;
        services.aiWorkerCount = [&] { return c.workers; };
        services.aiParallelFor = [&](std::size_t count, const KRServiceSeams::Body& body) {
            ++poolLoops;
            for (std::size_t i = count; i-- > 0;)   // in an order of the pool's own
                body(i);
        };
        std::vector<std::uint64_t> active(c.active);
        std::iota(active.begin(), active.end(), 100);
        std::vector<std::uint64_t> stepped;
        EXPECT_EQ(KRCreatureDispatch::run(active, services, [&](std::uint64_t index) { stepped.push_back(index); }),
                  c.pooled)
            << c.active << " " << c.workers;
        EXPECT_EQ(poolLoops, c.pooled ? 1u : 0u);
        std::sort(stepped.begin(), stepped.end());
        EXPECT_EQ(stepped, active);
    }
}

} // namespace

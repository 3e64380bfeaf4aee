// The GPU timeline on scripted timer queries: stretches summed per name three frames later,
// repeated marks, the 32-mark limit, queries not yet ready, and reports that clear.
#include "render/KRGpuTimeline.h"
#include "support/RecordingDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

struct TimelineFixture : testing::Test {
    krtest::RecordingDevice device;

    void SetUp() override
    {
        KRGpuTimeline::attach(&device);
        reportText();   // forget what earlier tests measured
    }
    void TearDown() override { KRGpuTimeline::attach(nullptr); }

    // Marks the name and makes its stretch last the given milliseconds.
    void mark(const char* name, double ms)
    {
        KRGpuTimeline::mark(name);
        device.elapsedBegun.back()->elapsed = static_cast<std::uint64_t>(ms * 1000000.0);
    }
    // Ends frames until every frame marked so far has been read.
    void readEverything()
    {
        for (int i = 0; i < KRGpuTimeline::kFrameSlots; ++i) {
            KRGpuTimeline::endFrame();
        }
    }
    static std::string reportText()
    {
        testing::internal::CaptureStdout();
        KRGpuTimeline::report();
        return testing::internal::GetCapturedStdout();
    }
};

constexpr const char* kHeader = "[GPUPass] ----------------------------------------------------\n"
                                "[GPUPass] pass                      avg(ms)   MAX(ms)\n";

TEST_F(TimelineFixture, AveragesAndWorstTimesPerNameAndAReportClears)
{
    for (double ms : {1.0, 1.0, 1.0, 1.0, 3.0}) {
        mark("Terrain", ms);
        KRGpuTimeline::endFrame();
    }
    readEverything();
    EXPECT_EQ(reportText(), std::string(kHeader) + "[GPUPass] Terrain                     1.400      3.00\n");
    EXPECT_EQ(reportText(), "");
}

TEST_F(TimelineFixture, RepeatedMarksAddSamplesAndTheWorstComesFirst)
{
    mark("PP_Volumetric", 2.0);
    mark("Objects", 5.0);
    mark("PP_Volumetric", 4.0);
    KRGpuTimeline::endFrame();
    readEverything();
    EXPECT_EQ(reportText(), std::string(kHeader) + "[GPUPass] Objects                     5.000      5.00\n"
                                                   "[GPUPass] PP_Volumetric               3.000      4.00\n");
    EXPECT_EQ(device.elapsedEnds, 3);   // each mark ends the stretch before it; the frame ends the last
}

TEST_F(TimelineFixture, AThirtyThirdMarkIsIgnored)
{
    for (int i = 0; i < KRGpuTimeline::kMarksPerFrame; ++i) {
        mark("UI", 1.0);
    }
    KRGpuTimeline::mark("Weapon");
    EXPECT_EQ(device.elapsedBegun.size(), 32u);
    KRGpuTimeline::endFrame();
    readEverything();
    EXPECT_EQ(reportText(), std::string(kHeader) + "[GPUPass] UI                          1.000      1.00\n");
}

TEST_F(TimelineFixture, AFrameWaitsForItsLastQueryAndIsReadWithTheNextOne)
{
    mark("Water", 2.0);
    device.elapsedBegun.back()->isReady = false;
    readEverything();   // its slot came round with the query not ready: it waits and is filled next
    EXPECT_EQ(reportText(), "");
    mark("Grass", 1.0);
    KRGpuTimeline::endFrame();
    readEverything();
    EXPECT_EQ(reportText(), std::string(kHeader) + "[GPUPass] Water                       2.000      2.00\n"
                                                   "[GPUPass] Grass                       1.000      1.00\n");
}

TEST_F(TimelineFixture, DisabledOrDetachedItMeasuresNothing)
{
    KRGpuTimeline::setEnabled(false);
    KRGpuTimeline::mark("Terrain");
    KRGpuTimeline::endFrame();
    KRGpuTimeline::setEnabled(true);
    EXPECT_TRUE(device.elapsedQueries.empty());
    KRGpuTimeline::attach(nullptr);
    KRGpuTimeline::mark("Terrain");
    EXPECT_TRUE(device.elapsedBegun.empty());
}

} // namespace

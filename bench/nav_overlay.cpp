// The navigation channel overlay over a graph of 60,000 nodes (the most a graph holds), the viewer
// in the middle: one frame's drawing as a share of the 11.1 ms frame budget, against projecting
// the same nodes alone.
#include "ai/KRNavData.h"
#include "platform/shell/KRNavChannelOverlay.h"
#include "support/KRBenchRatioReporter.h"
#include "support/NavGridRows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iostream>

namespace {

constexpr double kFrameBudgetSeconds = 0.0111;
constexpr int kBlocksPerRow = 250;
constexpr int kBlockRows = 240;

const KRNavData& graph()
{
    static const KRNavData grid = [] {
        KRNavData made;
        std::streambuf* console = std::cout.rdbuf(nullptr);
        made.initAndRunPipeline(4 * kBlocksPerRow, 4 * kBlockRows,
                                krtest::navFlagsFrom(krtest::nodeBlockRows(60000, kBlocksPerRow, kBlockRows)), 0);
        std::cout.rdbuf(console);
        return made;
    }();
    return grid;
}

// An orthographic view of 4000 x 4000 world units around the viewer.
glm::mat4 viewAround(const glm::vec3& viewer)
{
    glm::mat4 m(1.0f);
    m[0][0] = 1.0f / 2000.0f;
    m[1][1] = 0.0f;
    m[2][1] = 1.0f / 2000.0f;
    m[2][2] = 0.0f;
    m[3][0] = -viewer.x / 2000.0f;
    m[3][1] = -viewer.z / 2000.0f;
    return m;
}

struct ImGuiFrame {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiFrame()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1920, 1080);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::NewFrame();   // sets up the shared data that circles are drawn with
    }
    ~ImGuiFrame()
    {
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
};

void BM_ProjectChannelNodes(benchmark::State& state)
{
    const KRNavData& nav = graph();
    const glm::vec3 viewer(16.0f * 2 * kBlocksPerRow, 0.0f, 16.0f * 2 * kBlockRows);
    const glm::mat4 view = viewAround(viewer);
    for (auto _ : state) {
        int visible = 0;
        for (std::uint16_t id = 1; id <= nav.getChannelNodeCount(); ++id) {
            const KRNavData::ChannelNode* node = nav.getChannelNode(id);
            const glm::vec4 clip = view * glm::vec4(16.0f * (node->x + 0.5f), 2.0f, 16.0f * (node->y + 0.5f), 1.0f);
            visible += clip.w > 0.0f && std::abs(clip.x / clip.w) <= 1.2f;
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["nodes"] = double(nav.getChannelNodeCount());
}

void BM_NavChannelOverlay(benchmark::State& state)
{
    const KRNavData& nav = graph();
    ImGuiFrame frame;
    ImDrawList list(ImGui::GetDrawListSharedData());
    const KRNavChannelOverlay::Source source{&nav, [](float, float) { return 0.0f; }, 16.0f};
    const glm::vec3 viewer(16.0f * 2 * kBlocksPerRow, 0.0f, 16.0f * 2 * kBlockRows);
    const glm::mat4 view = viewAround(viewer);
    double seconds = 0.0;
    for (auto _ : state) {
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(ImGui::GetIO().Fonts->TexID);
        const auto start = std::chrono::steady_clock::now();
        KRNavChannelOverlay::draw(list, source, {}, view, viewer, ImGui::GetIO().DisplaySize);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(list.VtxBuffer.Size);
    }
    state.counters["nodes"] = double(nav.getChannelNodeCount());
    state.counters["budget_share"] = seconds / double(state.iterations()) / kFrameBudgetSeconds;
}

} // namespace

BENCHMARK(BM_ProjectChannelNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavChannelOverlay)->Unit(benchmark::kMillisecond);
KR_BENCH_RATIO(BM_NavChannelOverlay, BM_ProjectChannelNodes);

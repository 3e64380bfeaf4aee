#include "render/KRGpuTimeline.h"

#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct FrameMarks {
    std::array<std::unique_ptr<KRRhiElapsedQuery>, KRGpuTimeline::kMarksPerFrame> queries;
    std::array<const char*, KRGpuTimeline::kMarksPerFrame> names{};
    int count = 0;
    bool pending = false;
};

struct PassStatistics {
    double totalMs = 0.0;
    double maxMs = 0.0;
    int samples = 0;
};

struct Timeline {
    KRRhiDevice* device = nullptr;
    bool enabled = true;
    bool queriesMade = false;
    bool segmentOpen = false;
    int currentSlot = 0;
    std::array<FrameMarks, KRGpuTimeline::kFrameSlots> slots;
    std::unordered_map<std::string, PassStatistics> statistics;
};

Timeline& timeline()
{
    static Timeline state;
    return state;
}

void makeQueries(Timeline& state)
{
    for (FrameMarks& slot : state.slots) {
        for (auto& query : slot.queries) {
            query = state.device->createElapsedQuery("GPU timeline");
        }
    }
    state.queriesMade = true;
}

void endSegment(Timeline& state)
{
    if (state.segmentOpen) {
        state.device->cmd().endElapsedQuery();
        state.segmentOpen = false;
    }
}

void readSlot(Timeline& state, FrameMarks& slot)
{
    for (int i = 0; i < slot.count; ++i) {
        const double ms = static_cast<double>(slot.queries[i]->nanoseconds()) / 1000000.0;
        PassStatistics& entry = state.statistics[slot.names[i]];
        entry.totalMs += ms;
        entry.maxMs = std::max(entry.maxMs, ms);
        ++entry.samples;
    }
    slot.count = 0;
    slot.pending = false;
}

} // namespace

namespace KRGpuTimeline {

void attach(KRRhiDevice* device)
{
    Timeline& state = timeline();
    if (device == state.device) {
        return;
    }
    std::unordered_map<std::string, PassStatistics> statistics = std::move(state.statistics);
    const bool enabled = state.enabled;
    state = Timeline{};
    state.device = device;
    state.enabled = enabled;
    state.statistics = std::move(statistics);
}

void setEnabled(bool enabled) { timeline().enabled = enabled; }

bool isEnabled() { return timeline().enabled; }

void mark(const char* name)
{
    Timeline& state = timeline();
    if (!state.enabled || !state.device) {
        return;
    }
    if (!state.queriesMade) {
        makeQueries(state);
    }
    endSegment(state);
    FrameMarks& slot = state.slots[state.currentSlot];
    if (slot.count >= kMarksPerFrame) {
        return;
    }
    slot.names[slot.count] = name;
    state.device->cmd().beginElapsedQuery(*slot.queries[slot.count]);
    state.segmentOpen = true;
    ++slot.count;
}

void endFrame()
{
    Timeline& state = timeline();
    if (!state.enabled || !state.queriesMade) {
        return;
    }
    endSegment(state);
    FrameMarks& finished = state.slots[state.currentSlot];
    finished.pending = finished.pending || finished.count > 0;
    state.currentSlot = (state.currentSlot + 1) % kFrameSlots;
    FrameMarks& oldest = state.slots[state.currentSlot];
    if (!oldest.pending || oldest.count == 0) {
        oldest.count = 0;
        oldest.pending = false;
        return;
    }
    if (!oldest.queries[oldest.count - 1]->ready()) {
        return;   // read when it comes round again; this frame's marks follow its old ones
    }
    readSlot(state, oldest);
}

void report()
{
    Timeline& state = timeline();
    if (state.statistics.empty()) {
        return;
    }
    std::vector<std::pair<std::string, PassStatistics>> entries(state.statistics.begin(), state.statistics.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second.maxMs > b.second.maxMs; });
    std::printf("[GPUPass] %s\n", std::string(52, '-').c_str());
    std::printf("[GPUPass] pass                      avg(ms)   MAX(ms)\n");
    for (const auto& [name, entry] : entries) {
        if (entry.samples > 0) {
            std::printf("[GPUPass] %-24s %8.3f  %8.2f\n", name.c_str(), entry.totalMs / entry.samples, entry.maxMs);
        }
    }
    std::fflush(stdout);
    state.statistics.clear();
}

} // namespace KRGpuTimeline

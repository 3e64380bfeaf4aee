// Doubles for the entry point's stretches: a process record on the null render device whose window
// the test drives, a menu that returns scripted results, an audio manager and a terrain modification
// overlay that record what is done to them.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/LocalAudioManager.h"
#include "main/KRProcessRecord.h"
#include "menus/KRMenuSystem.h"
#include "platform/KRInputFrame.h"
#include "platform/window/KRPlatformWindow.h"
#include "world/KRTerrainModificationSystem.h"

namespace krtest {

class SessionWindow final : public KRPlatformWindow {
public:
    int pumps = 0;
    int closeAfterPumps = -1;              // closing is requested from this many pumps on (-1: never)
    bool minimised = false;
    bool closing = false;
    Size size{640, 480};                   // the framebuffer while not minimised
    std::function<void()> onPump;          // may throw, as a frame's phase would
    std::function<void(KRInputFrame&)> onInput;   // fills each pump's input, which starts with nothing held

    bool open(const OpenDesc&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    void show() override {}
    const KRInputFrame& pump() override
    {
        ++pumps;
        if (onPump)
            onPump();
        m_frame.keys = {};
        if (onInput)
            onInput(m_frame);
        return m_frame;
    }
    bool closeRequested() const override { return closing || (closeAfterPumps >= 0 && pumps >= closeAfterPumps); }
    void requestClose() override { closing = true; }
    const KRInputFrame& input() const override { return m_frame; }
    bool imguiInit() override { return true; }
    void imguiNewFrame() override {}
    void imguiShutdown() override {}
    void setPointerCaptured(bool captured) override { m_captured = captured; }
    bool pointerCaptured() const override { return m_captured; }
    void recentrePointer() override {}
    Size framebufferSize() const override { return minimised ? Size{0, 0} : size; }
    Size windowSize() const override { return framebufferSize(); }
    bool iconified() const override { return minimised; }
    bool focused() const override { return true; }
    Size desktopMode() const override { return {1280, 720}; }
    std::int32_t desktopRefreshHz() const override { return 60; }
    std::int32_t applyMode(const Mode&) override { return ModeUnchanged; }
    KRRhiSurface surface() const override { return {}; }
    float displayHeadroom() const override { return 1.0f; }
    std::string libraryDescription() const override { return "session double"; }

private:
    KRInputFrame m_frame;
    bool m_captured = false;
};

class ScriptedMenu final : public KRMenuSystem {
public:
    std::deque<Result> results;            // what the next updates return (Nothing once empty)
    std::vector<std::string> calls;        // every call but update and the queries, in order
    int updates = 0;
    bool active = false;
    VideoSettings video{800, 600, false};

    bool isActive() const override { return active; }
    void setActive(bool on) override
    {
        active = on;
        calls.push_back(on ? "setActive(true)" : "setActive(false)");
    }
    Result update(double) override
    {
        ++updates;
        if (results.empty())
            return Nothing;
        const Result next = results.front();
        results.pop_front();
        return next;
    }
    void render() override {}
    void refreshCurrentScreen() override { calls.push_back("refreshCurrentScreen"); }
    void pauseMenuMusic() override { calls.push_back("pauseMenuMusic"); }
    void resumeMenuMusic() override { calls.push_back("resumeMenuMusic"); }
    VideoSettings getCurrentVideoSettings() const override { return video; }
    void updateViewport(std::int32_t width, std::int32_t height) override { viewports.emplace_back(width, height); }
    bool calibrationOpen() const override { return wizardOpen; }
    std::int32_t calibrationStep() const override { return wizardStep; }
    void renderCalibrationTestPattern(std::int32_t step) override { calls.push_back("testPattern(" + std::to_string(step) + ")"); }
    void reinitialize() override { calls.push_back("reinitialize"); }
    void forgetHuntSelections() override { calls.push_back("forgetHuntSelections"); }
    std::optional<TrophyArea> selectedTrophyArea() const override { return trophyArea; }
    std::optional<HuntSessionConfig> preparedHuntSettings() const override { return prepared; }
    HuntSessionConfig buildCurrentOptionsConfig() const override { return options; }
    JoinServerConfig joinSettings() const override { return join; }
    void clearJoinError() override { calls.push_back("clearJoinError"); }
    void showLoadingOverlay(float progress, const std::string& status) override
    {
        calls.push_back("showLoadingOverlay(" + std::to_string(static_cast<int>(progress * 100)) + "," + status + ")");
    }
    void hideLoadingOverlay() override { calls.push_back("hideLoadingOverlay"); }
    void setDownloadCancelCallback(std::function<void()> callback) override
    {
        calls.push_back(callback ? "setDownloadCancelCallback" : "clearDownloadCancelCallback");
        cancelDownload = std::move(callback);
    }
    void showJoinError(const std::string& text) override { calls.push_back("showJoinError(" + text + ")"); }
    KRPlayerProfile* currentProfile() override { return profile; }
    bool saveCurrentProfile() override
    {
        calls.push_back("saveCurrentProfile");
        return saves;
    }

    KRPlayerProfile* profile = nullptr;
    bool saves = true;
    std::optional<TrophyArea> trophyArea;
    std::optional<HuntSessionConfig> prepared;
    HuntSessionConfig options;             // what buildCurrentOptionsConfig gives
    JoinServerConfig join;
    std::function<void()> cancelDownload;
    std::vector<std::pair<std::int32_t, std::int32_t>> viewports;   // every updateViewport, in order
    bool wizardOpen = false;
    std::int32_t wizardStep = 0;
};

// Records calls into a shared list, so their order among several doubles shows.
class RecordingAudio final : public LocalAudioManager {
public:
    explicit RecordingAudio(std::vector<std::string>& log) : m_log(log) {}
    void playDelayed(std::shared_ptr<KRAudioSource>, double) override { m_log.push_back("playDelayed"); }
    void stopAllAudio() override { m_log.push_back("stopAllAudio"); }
    void unbind() override { m_log.push_back("unbind"); }

private:
    std::vector<std::string>& m_log;
};

class RecordingOverlay final : public KRTerrainModificationSystem {
public:
    RecordingOverlay(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~RecordingOverlay() override { m_log.push_back(m_name + " destroyed"); }
    void bindRscFile(std::shared_ptr<V2MapRscFile> resources) override
    {
        m_log.push_back(m_name + (resources ? " bound" : " unbound"));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// A process record on the null render device with a window the test drives, no frame cap, and
// service seams that record what the entry point asks of them.
struct DrivenProcess {
    DrivenProcess();
    ~DrivenProcess();

    std::vector<std::string> log;          // the seams' calls and the doubles' calls, in order
    KRProcessRecord process;
    SessionWindow* window = nullptr;       // owned by the video manager
};

} // namespace krtest

#include "main/KRInterfaceStartup.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "config/KRGameConfiguration.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "main/KRProcessRecord.h"
#include "mods/KRModLoader.h"
#include "network/KRDiscordPresence.h"
#include "platform/KRGameHelpers.h"
#include "platform/KRGamepad.h"
#include "platform/KRLogger.h"
#include "platform/KRPathUtilities.h"
#include "platform/KRSystemDialog.h"
#include "platform/shell/KRTermsAcceptance.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRScreenFrame.h"
#include "render/KRFrameLimiter.h"
#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFontSizes[] = {16.0f, 24.0f, 32.0f, 18.0f, 48.0f, 28.0f};

// ImGui keeps a pointer to the settings file's name for as long as it runs.
std::string& imguiIniPath()
{
    static std::string path;
    return path;
}

void prepareImGuiIni()
{
    const fs::path folder = KRPathUtilities::getUserDataDirectory();
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path ini = folder / "game_imgui.ini";
    if (!fs::exists(ini, error) && fs::exists("imgui.ini", error))
        fs::copy_file("imgui.ini", ini, error);
    imguiIniPath() = ini.string();
    ImGui::GetIO().IniFilename = imguiIniPath().c_str();
}

} // namespace

bool KRInterfaceStartup::start(KRProcessRecord& process)
{
    if (!startVideo(process))
        return false;
    applyVideoSettings(process);
    startImGui(process);
    passTermsGate(process);
    startPresence(process);
    return true;
}

void KRInterfaceStartup::startPresence(KRProcessRecord& process)
{
    KRDiscordPresence::Dependencies dependencies;
    dependencies.applicationId = kPresenceApplicationId;
    dependencies.mods = process.modLoader ? &process.modLoader->mods : nullptr;
    dependencies.enabled = [&process] {
        return !process.options.server && !process.options.headless && process.config.richPresence;
    };
    process.presence = std::make_unique<KRDiscordPresence>(std::move(dependencies));
}

std::string KRInterfaceStartup::chooseRenderer(const std::string& requested, const std::string& configured)
{
    if (requested.empty())
        return configured;
    if (KRGameConfiguration::VideoConfig::isValidRenderer(requested))
        return requested;
    std::cout << "[Startup] --renderer \"" << requested << "\" is not a renderer; using video.renderer \"" << configured
              << "\"\n";
    return configured;
}

std::int32_t KRInterfaceStartup::sampleCount(const std::string& antiAliasing)
{
    constexpr std::int32_t kSamples[] = {0, 4, 2, 4, 8};   // in the order of the anti-aliasing modes
    return kSamples[KRGameConfiguration::VideoConfig::antiAliasingIndex(antiAliasing)];
}

KRPlatformWindow::Size KRInterfaceStartup::termsWindowSize(KRPlatformWindow::Size desktop)
{
    if (desktop.width <= 0)
        return {960, 720};
    return {std::min(desktop.width, 1040) - 80, std::min(desktop.height, 800) - 80};
}

std::int32_t KRInterfaceStartup::frameRateLimit(const KRProcessRecord& process)
{
    return process.options.headless ? kHeadlessFrameRate : std::max(process.config.video.fpsLimit, 0);
}

bool KRInterfaceStartup::startVideo(KRProcessRecord& process)
{
    auto& video = process.config.video;
    video.renderer = chooseRenderer(process.options.renderer, video.renderer);
    KRGameHelpers::appendStartupLog("Renderer: " + video.renderer);
    std::cout << "[Startup] Initializing video manager...\n";
    KRRhiBackend backend{};
    KRRhiParseBackend(video.renderer, backend);
    try {
        process.video = std::make_unique<LocalVideoManager>(video.fullscreen, sampleCount(video.antiAliasing),
                                                            video.hdrEnabled ? video.hdrOutput : std::string("off"),
                                                            process.config.basePath, backend, video.width, video.height);
        return true;
    } catch (const std::exception& error) {
        if (!process.options.headless)
            KRSystemDialog::showErrorDialog("Tarvok", error.what());
        KRGameHelpers::logStartup(std::string("[Startup] FATAL: ") + error.what());
        return false;
    }
}

void KRInterfaceStartup::applyVideoSettings(KRProcessRecord& process)
{
    const auto& video = process.config.video;
    LocalVideoManager& manager = *process.video;
    manager.borderlessFullscreen = video.borderlessFullscreen;
    manager.setVSync(video.vsync);
    manager.setCRTFilter(video.crtFilter);
    KRRhiDevice* device = manager.device.get();
    KRTexture::setDevice(device);
    process.services.setGeometryShaderDevice(device);
    KRSimpleGeometry::setShaderDevice(device);
    KRSimpleGeometry::setShaderFolder(process.config.modelWind.shaderFolder());
    process.services.setPBRShaders(device, process.config.modelWind.shaderFolder());
    KRTexture::setHDSurfaceMaterialsEnabled(video.hdSurfaceMaterials);
    std::cout << "[Startup] HD surface materials: " << (video.hdSurfaceMaterials ? "ON" : "OFF") << "\n";
    process.frameLimiter = std::make_unique<KRFrameLimiter>(frameRateLimit(process));
    KRGameHelpers::logStartup("[Startup] Video manager initialized");
}

void KRInterfaceStartup::startImGui(KRProcessRecord& process)
{
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    process.imguiContext = true;
    ImGuiIO& io = ImGui::GetIO();
    // A headless window has no keyboard for ImGui to navigate with.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    if (!process.options.headless)
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    prepareImGuiIni();
    loadFonts(process.config.basePath);
    ImGui::StyleColorsDark();
    process.imgui = process.video->createImGui();
    if (process.imgui)
        process.imgui->frameHook = [] { KRGamepad::FeedImGui(); };
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    std::cout << "ImGui initialized successfully (early init for menu)\n";
}

void KRInterfaceStartup::loadFonts(const std::string& basePath)
{
    const fs::path font = fs::path(basePath) / "Valdrethon_Font" / "JuliusSansOne-Regular.ttf";
    ImGuiIO& io = ImGui::GetIO();
    std::error_code error;
    if (!fs::exists(font, error)) {
        std::cout << "Custom font not found at " << std::quoted(font.string()) << ", using default ImGui font\n";
        io.Fonts->AddFontDefault();
        return;
    }
    for (const float size : kFontSizes)
        io.Fonts->AddFontFromFileTTF(font.string().c_str(), size);
    std::cout << "Loaded custom font: " << std::quoted(font.string()) << "\n";
}

void KRInterfaceStartup::passTermsGate(KRProcessRecord& process)
{
    if (!process.config.showTermsOnLaunch) {
        std::cout << "[Terms] Terms gate disabled (system.showTermsOnLaunch=false)\n";
        return;
    }
    if (!KRTermsAcceptance::needsAcceptance() || !process.imgui)
        return;
    LocalVideoManager& video = *process.video;
    const KRPlatformWindow::Size size = termsWindowSize(video.window->desktopMode());
    std::cout << "[Terms] Showing terms gate: windowed " << size.width << "x" << size.height << "\n";
    video.resizeForGameplay(size.width, size.height, false, true);
    krClearScreenPass(*video.device, "Screen (resized)", 0.0f, 0.0f, 0.0f, 1.0f);
    video.window->setPointerCaptured(false);
    if (KRTermsAcceptance::presentGate(video, fs::current_path(), *video.device, *process.imgui))
        return;
    std::cout << "[Terms] Terms not accepted - exiting.\n";
    process.imgui.reset();
    ImGui::DestroyContext();
    process.audio.reset();
    process.video.reset();
    KRLogger::instance().shutdown();
    std::fflush(stdout);
    std::_Exit(0);
}

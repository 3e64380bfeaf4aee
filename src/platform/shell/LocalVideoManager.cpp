#include "platform/shell/LocalVideoManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <stdexcept>

#include "platform/KRPathUtilities.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenFrame.h"
#include "render/KRCRTFilter.h"
#include "render/KRGraphicsRequirement.h"
#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"

LocalVideoManager* LocalVideoManager::s_active = nullptr;
std::int32_t LocalVideoManager::s_gpuVendor = LocalVideoManager::VendorNone;
std::string LocalVideoManager::s_gpuRenderer;

namespace {

std::uint32_t backendBit(KRRhiBackend backend) { return 1u << static_cast<std::uint32_t>(backend); }

bool rhiDebugWanted() { return std::getenv("KR_RHI_DEBUG") != nullptr; }

// The lower-case words of a text, split at every character that is not a letter or digit.
std::set<std::string> wordsOf(const std::string& text)
{
    std::set<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

const char* vendorLabel(std::int32_t vendor)
{
    switch (vendor) {
    case LocalVideoManager::VendorIntel:
        return "Intel";
    case LocalVideoManager::VendorNvidia:
        return "NVIDIA";
    case LocalVideoManager::VendorAmd:
        return "AMD";
    default:
        return "Unknown";
    }
}

} // namespace

LocalVideoManager::LocalVideoManager(bool fullscreen, std::int32_t samples, const std::string& hdrOutput,
                                     const std::string& base, KRRhiBackend requested, std::int32_t width,
                                     std::int32_t height)
    : backend(requested), basePath(base)
{
    if (!KRRhiBackendAvailable(backend)) {
        std::cout << "[Video] video.renderer \"" << KRRhiBackendName(backend)
                  << "\" is not in this build or not on this machine; drawing with OpenGL" << std::endl;
        backend = KRRhiBackend::opengl;
    }
    std::cout << "[Video] renderer: " << KRRhiBackendName(backend) << std::endl;
    initWindow(fullscreen, samples, hdrOutput, width, height);
    s_active = this;
}

LocalVideoManager::~LocalVideoManager()
{
    std::cout << "\nDestroying video manager..." << std::endl;
    if (s_active == this)
        s_active = nullptr;
    crtFilter.reset();
    destroyDeviceAndWindow();
}

void LocalVideoManager::initWindow(bool fullscreen, std::int32_t samples, const std::string& hdrOutput,
                                   std::int32_t width, std::int32_t height)
{
    msaaSamples = std::clamp(samples, 0, 16);
    window = KRPlatformWindow::create(backend == KRRhiBackend::null);
    std::cout << "[Video] Window MSAA samples requested: " << msaaSamples << std::endl;
    const KRPlatformWindow::Size desktop = window->desktopMode();
    std::cout << "== Primary Monitor detected == \n\t[Video Mode] width: " << desktop.width
              << "; height: " << desktop.height << std::endl;
    const bool sized = width > 0 && height > 0 && !fullscreen;
    const std::int32_t w = sized ? std::min(width, desktop.width) : desktop.width;
    const std::int32_t h = sized ? std::min(height, desktop.height) : desktop.height;

    displayHdr = KRDisplayHDR::queryPrimaryDisplay();
    std::cout << "[Video] Display HDR: " << displayHdr.summary << std::endl;
    if (displayHdr.hdrCapable)
        std::cout << "\t[HDR] " << displayHdr.displayName << " peak " << displayHdr.peakNits << " nits (full frame "
                  << displayHdr.fullFrameNits << "), black " << displayHdr.blackNits << " nits" << std::endl;

    if (backend != KRRhiBackend::null) {
        bool tried = false;
        if (hdrOutput == "auto") {
            if (displayHdr.hdrCapable) {
                tried = true;
                hdrActive = initHDRWindow(w, h, 0);
            } else {
                std::cout << "[Video] HDR output: not presenting HDR (display is not in HDR mode)" << std::endl;
            }
        } else if (hdrOutput == "on") {
            tried = true;
            hdrActive = initHDRWindow(w, h, 0);
        }
        if (tried && !hdrActive)
            std::cout << "[Video] HDR output was requested but could not be set up; presenting SDR instead." << std::endl;
    }

    if (!hdrActive) {
        if (!window->open({w, h, backend, msaaSamples, false, false}))
            throwGraphicsUnsupported();
        createDevice(false);
        if (backend != KRRhiBackend::opengl) {
            const KRPlatformWindow::Size framebuffer = window->framebufferSize();
            device->swapchain().enableComposition(framebuffer.width, framebuffer.height, msaaSamples);
        }
    }
    device->swapchain().setVSync(true);
    device->reportErrors("device creation");
    printStats();
    presentBlack();
    window->show();
}

KRRhiDeviceDesc LocalVideoManager::deviceDesc(bool hdr) const
{
    KRRhiDeviceDesc desc;
    desc.backend = backend;
    desc.surface = window->surface();
    desc.hdr = hdr;
    desc.debug = rhiDebugWanted();
    return desc;
}

bool LocalVideoManager::initHDRWindow(std::int32_t width, std::int32_t height, std::int32_t)
{
    if (!window->open({width, height, backend, 0, true, false})) {
        std::cout << "[Video] HDR output: could not create the window" << std::endl;
        return false;
    }
    device = KRRhiCreateDevice(deviceDesc(true));
    if (!device) {
        window->close();
        return false;
    }
    const KRPlatformWindow::Size framebuffer = window->framebufferSize();
    device->swapchain().enableComposition(framebuffer.width, framebuffer.height, msaaSamples);
    std::cout << "[Video] HDR output active" << std::endl;
    return true;
}

bool LocalVideoManager::createDevice(bool hdr)
{
    device = KRRhiCreateDevice(deviceDesc(hdr));
    if (device)
        return true;
    if (hdr)
        return false;
    triedBackends |= backendBit(backend);
    const KRRhiBackend candidate = backend == KRRhiBackend::opengl ? KRRhiBackend::d3d11 : KRRhiBackend::opengl;
    if (window->isOpen() && (triedBackends & backendBit(candidate)) == 0 && KRRhiBackendAvailable(candidate)) {
        std::cout << "[Video] the " << KRRhiBackendName(backend) << " renderer could not start on this machine; drawing with "
                  << KRRhiBackendName(candidate) << std::endl;
        backend = candidate;
        if (window->open({0, 0, candidate, msaaSamples, false, true}))
            return createDevice(false);
    }
    throwGraphicsUnsupported();
}

void LocalVideoManager::throwGraphicsUnsupported()
{
    window->close();
    const KRRhiDriverReport report = KRRhiProbeOpenGLDriver();
    std::cout << "[Video] no renderer could start; the driver offers " << KRGraphicsRequirement::describeDriver(report)
              << std::endl;
    throw std::runtime_error(KRGraphicsRequirement::unsupportedMessage(
        report, KRRhiMinimumRequirements(), KRPathUtilities::getStartupLogPath().string()));
}

LocalVideoManager::GpuVendor LocalVideoManager::vendorFromText(const std::string& vendor)
{
    const std::set<std::string> words = wordsOf(vendor);
    if (words.count("intel") != 0)
        return VendorIntel;
    if (words.count("nvidia") != 0)
        return VendorNvidia;
    if (words.count("amd") != 0 || words.count("ati") != 0)
        return VendorAmd;
    return VendorNone;
}

void LocalVideoManager::printStats()
{
    std::cout << window->libraryDescription() << std::endl;
    const KRRhiCaps& caps = device->caps();
    std::cout << caps.renderer << " : " << caps.version << std::endl;
    if (!caps.vendor.empty()) {
        const GpuVendor vendor = vendorFromText(caps.vendor);
        if (vendor != VendorNone)
            s_gpuVendor = vendor;
        std::cout << "GPU Vendor: " << caps.vendor << " (detected: " << vendorLabel(vendor) << ")" << std::endl;
    }
    if (!caps.renderer.empty())
        s_gpuRenderer = caps.renderer;
}

void LocalVideoManager::setVSync(bool on) { device->swapchain().setVSync(on); }

bool LocalVideoManager::crtFilterActive() const
{
    return crtFilter && crtFilter->enabled() && !crtFilter->disabledByFailure();
}

bool LocalVideoManager::isCRTFilterEnabled() const { return crtFilterActive(); }

bool LocalVideoManager::framebufferUsable() const
{
    const KRPlatformWindow::Size framebuffer = window->framebufferSize();
    return window->isOpen() && framebuffer.width >= 1 && framebuffer.height >= 1;
}

void LocalVideoManager::applyCRTFilter()
{
    if (crtFilterActive() && window->isOpen()) {
        const KRPlatformWindow::Size framebuffer = window->framebufferSize();
        crtFilter->apply(framebuffer.width, framebuffer.height);
    }
}

void LocalVideoManager::setCRTFilter(bool on)
{
    if (!crtFilter && !on)
        return;
    if (!crtFilter)
        crtFilter = std::make_unique<KRCRTFilter>(*device, basePath);
    crtFilter->setEnabled(on);
}

void LocalVideoManager::swapBuffers()
{
    applyCRTFilter();
    device->swapchain().present(1.0f);
}

void LocalVideoManager::presentBlack()
{
    if (!device || !framebufferUsable())
        return;
    krClearScreenPass(*device, "Black frame", 0.0f, 0.0f, 0.0f, 1.0f);
    applyCRTFilter();
    device->swapchain().present(1.0f);
}

void LocalVideoManager::syncPresentTargetSize()
{
    if (!framebufferUsable())
        return;
    resizePresentTarget();
    presentBlack();
}

void LocalVideoManager::resizePresentTarget()
{
    const KRPlatformWindow::Size framebuffer = window->framebufferSize();
    device->swapchain().resize(framebuffer.width, framebuffer.height);
    KRRhiPassDesc pass;
    pass.label = "Screen (resized)";
    device->cmd().beginPass(pass);
    device->cmd().endPass();
}

void LocalVideoManager::resizeForGameplay(std::int32_t width, std::int32_t height, bool fullscreen, bool decorated)
{
    const std::int32_t result = window->applyMode({width, height, fullscreen, decorated, borderlessFullscreen});
    device->makeCurrent();
    syncPresentTargetSize();
    if (result != KRPlatformWindow::ModeUnchanged)
        device->reportErrors("resize");
}

void LocalVideoManager::makeContextCurrent() { device->makeCurrent(); }

void LocalVideoManager::initGL()
{
    device->reportErrors("device creation");
    printStats();
}

std::unique_ptr<KRRhiImGui> LocalVideoManager::createImGui()
{
    std::unique_ptr<KRRhiImGui> imgui = device->createImGui();
    if (!imgui)
        return nullptr;
    window->imguiInit();
    KRPlatformWindow* platformWindow = window.get();
    imgui->setPlatformLayer({[platformWindow] { platformWindow->imguiNewFrame(); },
                             [platformWindow] { platformWindow->imguiShutdown(); }});
    return imgui;
}

float LocalVideoManager::hdrDisplayHeadroom() const { return window->displayHeadroom(); }
float LocalVideoManager::hdrToneMapHeadroom() const { return window->displayHeadroom(); }

std::string LocalVideoManager::hdrCalibrationStatus() const
{
    if (!hdrActive)
        return "Display: HDR output is NOT active \u2014 this window is being shown in SDR, so these values cannot be "
               "judged here.";
    char text[240];
    std::snprintf(text, sizeof(text),
                  "Display: HDR output active, %.1fx headroom above white. macOS sets white from the display "
                  "brightness, so step 1 changes nothing here.",
                  static_cast<double>(window->displayHeadroom()));
    return text;
}

void LocalVideoManager::destroyDeviceAndWindow()
{
    device.reset();
    hdrActive = false;
    window.reset();
}

// Owns the window and the render device for the whole process: picks the back end with one
// fallback, opens the window sized to the configuration and the desktop, sets up HDR output when
// asked, creates the CRT filter and the ImGui renderer, presents frames and black frames, resizes
// between menu and gameplay modes, and raises the one start-up failure that explains the driver.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "render/KRDisplayHDR.h"
#include "rhi/KRRhiTypes.h"

class KRPlatformWindow;
class KRRhiDevice;
class KRRhiImGui;
class KRCRTFilter;

class LocalVideoManager {
public:
    enum GpuVendor : std::int32_t { VendorNone = 0, VendorIntel = 1, VendorNvidia = 2, VendorAmd = 3 };

    // Throws a runtime error when no back end can draw.
    LocalVideoManager(bool fullscreen, std::int32_t msaaSamples, const std::string& hdrOutput, const std::string& basePath,
                      KRRhiBackend requested, std::int32_t width, std::int32_t height);
    ~LocalVideoManager();
    LocalVideoManager(const LocalVideoManager&) = delete;
    LocalVideoManager& operator=(const LocalVideoManager&) = delete;

    void initWindow(bool fullscreen, std::int32_t msaaSamples, const std::string& hdrOutput, std::int32_t width,
                    std::int32_t height);
    bool createDevice(bool hdr);
    bool initHDRWindow(std::int32_t width, std::int32_t height, std::int32_t ignored);
    [[noreturn]] void throwGraphicsUnsupported();

    void setVSync(bool on);
    void setCRTFilter(bool on);
    bool isCRTFilterEnabled() const;
    void applyCRTFilter();
    std::unique_ptr<KRRhiImGui> createImGui();
    void presentBlack();
    void swapBuffers();
    void syncPresentTargetSize();
    // Resizes the swapchain to the window's framebuffer with one empty "Screen (resized)" pass.
    void resizePresentTarget();
    void resizeForGameplay(std::int32_t width, std::int32_t height, bool fullscreen, bool decorated);
    void makeContextCurrent();
    void initGL();
    void printStats();
    float hdrPresentScale() const { return 1.0f; }
    float hdrDisplayHeadroom() const;
    float hdrToneMapHeadroom() const;
    std::string hdrCalibrationStatus() const;
    void destroyDeviceAndWindow();

    // The vendor named by a driver's vendor text, matched as whole words; VendorNone when none matches.
    static GpuVendor vendorFromText(const std::string& vendor);

    std::unique_ptr<KRPlatformWindow> window;
    bool borderlessFullscreen = true;
    bool hdrActive = false;
    KRRhiBackend backend = KRRhiBackend::opengl;
    std::uint32_t triedBackends = 0;
    KRDisplayHDRInfo displayHdr;
    std::int32_t msaaSamples = 0;
    std::string basePath;
    std::unique_ptr<KRCRTFilter> crtFilter;
    std::unique_ptr<KRRhiDevice> device;

    static LocalVideoManager* s_active;
    static std::int32_t s_gpuVendor;
    static std::string s_gpuRenderer;

private:
    KRRhiDeviceDesc deviceDesc(bool hdr) const;
    bool crtFilterActive() const;
    bool framebufferUsable() const;
    void presentTargetPass(const char* label, bool clear);
};

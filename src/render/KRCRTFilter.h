// The finished frame redrawn, on its way to the window, as a picture on a curved tube of 480 scan
// lines: barrel curvature with black outside the tube, a slight horizontal bleed, darker gaps
// between the lines and a vignette. It copies the window's current target and draws the filtered
// picture back over it; a shader that cannot be built switches it off for good (one log line).
#pragma once
#include <memory>
#include <string>

#include <glm/vec2.hpp>

class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;

class KRCRTFilter {
public:
    static constexpr int kScanLines = 480;

    // basePath: the shaders are its shaders/postprocess.vs and shaders/crt.fs. Nothing is made yet.
    KRCRTFilter(KRRhiDevice& device, std::string basePath);
    ~KRCRTFilter();
    KRCRTFilter(const KRCRTFilter&) = delete;
    KRCRTFilter& operator=(const KRCRTFilter&) = delete;

    // Switching off releases the program and the copy; switching on makes them at the next apply.
    void setEnabled(bool on);
    void releaseResources();
    // The program and a copy of the frame's size and format (float when the swapchain composes).
    bool ensureResources(int width, int height);
    // Draws the filtered frame over the window's current target.
    void apply(int framebufferWidth, int framebufferHeight);
    bool enabled() const { return m_enabled; }
    bool disabledByFailure() const { return m_failed; }

    // The scan-line grid for a frame: (width x 480 / height rounded, 480).
    static glm::vec2 sourceSize(int width, int height);

private:
    void draw(int width, int height);

    KRRhiDevice& m_device;
    std::string m_basePath;
    bool m_enabled = false;
    bool m_failed = false;
    std::unique_ptr<ShaderProgram> m_program;
    std::unique_ptr<KRRhiTexture> m_copy;
    int m_copyWidth = 0;
    int m_copyHeight = 0;
    bool m_copyIsFloat = false;
};

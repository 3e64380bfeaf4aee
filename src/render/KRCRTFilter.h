// The CRT screen filter drawn over the finished frame. It finds its shader below the base folder
// and switches itself off, with one log line, when the shader cannot be loaded.
#pragma once
#include <string>

class KRRhiDevice;

class KRCRTFilter {
public:
    KRCRTFilter(KRRhiDevice& device, std::string basePath);

    // Switching off releases what the filter holds.
    void setEnabled(bool on);
    // Draws the filtered frame over the screen.
    void apply(int framebufferWidth, int framebufferHeight);
    bool enabled() const { return m_enabled; }
    bool disabledByFailure() const { return m_failed; }

private:
    bool loadShader();

    KRRhiDevice& m_device;
    std::string m_basePath;
    bool m_enabled = false;
    bool m_failed = false;
    bool m_loaded = false;
};

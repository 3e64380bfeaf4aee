// The OpenGL 4.1 core context of a window: creation, the driver probe, make-current and vertical sync.
#pragma once
#include <memory>

#include "rhi/KRRhiTypes.h"

class KRGLContext {
public:
    // Window hints the platform window sets before it creates a window for a back end.
    static void windowHints(int samples, bool noClientApi);
    // Makes the window's context current and checks that it offers OpenGL 4.1; null on failure.
    static std::unique_ptr<KRGLContext> create(const KRRhiSurface& surface, bool hdr);
    // The best OpenGL context this machine offers, made on a hidden probe window; never fails.
    static KRRhiDriverReport probeDriver();

    ~KRGLContext();
    KRGLContext(const KRGLContext&) = delete;
    KRGLContext& operator=(const KRGLContext&) = delete;

    void makeCurrent();
    void setVSync(bool on);
    GLFWwindow* window() const { return m_window; }
    bool hdr() const { return m_hdr; }
    bool metalPresentActive() const { return m_metalPresentActive; }

private:
    KRGLContext(GLFWwindow* window, bool hdr) : m_window(window), m_hdr(hdr) {}

    GLFWwindow* m_window;
    bool m_hdr;
    bool m_metalPresentActive = false;
};

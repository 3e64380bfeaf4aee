#include "render/KRCRTFilter.h"

#include <filesystem>
#include <iostream>

#include "rhi/KRRhiDevice.h"

KRCRTFilter::KRCRTFilter(KRRhiDevice& device, std::string basePath) : m_device(device), m_basePath(std::move(basePath)) {}

bool KRCRTFilter::loadShader()
{
    const std::filesystem::path shader = std::filesystem::path(m_basePath) / "shaders" / "crt_filter.fs";
    if (std::filesystem::exists(shader))
        return true;
    std::cout << "[CRTFilter] shader failed to load: " << shader.string() << " not found; CRT filter disabled"
              << std::endl;
    return false;
}

void KRCRTFilter::setEnabled(bool on)
{
    if (on && !m_loaded && !m_failed) {
        m_loaded = loadShader();
        m_failed = !m_loaded;
    }
    m_enabled = on;
    if (!on)
        m_loaded = false;
}

// The filter pass comes with the post-processing chain; until then the frame is left as drawn.
void KRCRTFilter::apply(int, int) {}

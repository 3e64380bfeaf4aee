#include "legacy/KRAnimation.h"

#include "platform/KRLogger.h"

#include <algorithm>
#include <cmath>
#include <limits>

KRAnimation::KRAnimation(std::string name, int kps, int frameCount, int durationMs)
    : m_name(std::move(name)), m_kps(kps), m_frameCount(frameCount), m_durationMs(durationMs)
{
}

std::int16_t KRAnimation::frameComponent(float value)
{
    if (std::isnan(value)) {
        return 0;
    }
    const double scaled = std::round(8.0 * static_cast<double>(value));
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

void KRAnimation::setAnimationData(std::vector<std::int16_t> data, int vertexCount, std::vector<CarFace> faces,
                                   std::vector<CarVertex> vertices)
{
    m_data = std::move(data);
    m_vertexCount = vertexCount;
    m_faces = std::move(faces);
    m_vertices = std::move(vertices);
    m_frameBounds.clear();
    for (int frame = 0; frame < m_frameCount; ++frame) {
        m_frameBounds.push_back(computeFrameBounds(frame));
    }
    decideLooping();
    krConsoleLine() << "[KRAnimation] Pre-computed " << m_frameBounds.size() << " frame bounds for '" << m_name << "'"
              << std::endl;
}

KRAnimation::Box KRAnimation::computeFrameBounds(int frame) const
{
    if (frame < 0 || frame >= m_frameCount) {
        return {};
    }
    const auto vertices = static_cast<std::size_t>(m_vertices.size());
    const std::size_t first = static_cast<std::size_t>(frame) * vertices * 3;
    if (vertices == 0) {
        const float big = std::numeric_limits<float>::max();
        return {big, big, big, -big, -big, -big};
    }
    Box box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (std::size_t v = 0; v < vertices && first + v * 3 + 2 < m_data.size(); ++v) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = m_data[first + v * 3 + axis] / 8.0f;
            box[axis] = std::min(box[axis], value);
            box[axis + 3] = std::max(box[axis + 3], value);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        box[axis] -= 1e-5f;
        box[axis + 3] += 1e-5f;
    }
    return box;
}

KRAnimation::Box KRAnimation::getInterpolatedBounds(int frameA, int frameB, float) const
{
    if (m_frameBounds.empty()) {
        return {};
    }
    const int last = static_cast<int>(m_frameBounds.size()) - 1;
    const Box& a = m_frameBounds[std::clamp(frameA, 0, last)];
    const Box& b = m_frameBounds[std::clamp(frameB, 0, last)];
    return {std::min(a[0], b[0]), std::min(a[1], b[1]), std::min(a[2], b[2]),
            std::max(a[3], b[3]), std::max(a[4], b[4]), std::max(a[5], b[5])};
}

void KRAnimation::decideLooping()
{
    m_loops = true;
    const auto vertices = static_cast<std::size_t>(std::max(m_vertexCount, 0));
    const auto frames = static_cast<std::size_t>(std::max(m_frameCount, 0));
    if (vertices == 0 || frames <= 2 || m_data.size() < frames * vertices * 3) {
        return;
    }
    auto distance = [&](std::size_t frameA, std::size_t frameB, std::size_t v) {
        double sum = 0.0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const double d = double(m_data[(frameA * vertices + v) * 3 + axis]) - m_data[(frameB * vertices + v) * 3 + axis];
            sum += d * d;
        }
        return std::sqrt(sum);
    };
    double gap = 0.0;
    double step = 0.0;
    for (std::size_t v = 0; v < vertices; ++v) {
        gap = std::max(gap, distance(frames - 1, 0, v));
        for (std::size_t f = 0; f + 1 < frames; ++f) {
            step = std::max(step, distance(f, f + 1, v));
        }
    }
    m_loops = gap <= 1.5 * step + 1.0;
    if (!m_loops) {
        krConsoleLine() << "[KRAnimation] '" << m_name << "' does not close (" << gap << " vs a " << step
                  << " frame step) -- treating as one-shot" << std::endl;
    }
}

std::shared_ptr<std::vector<std::int16_t>> KRAnimation::GetAnimationData() const
{
    return std::make_shared<std::vector<std::int16_t>>(m_data);
}

std::shared_ptr<std::vector<CarFace>> KRAnimation::GetFaces() const
{
    return std::make_shared<std::vector<CarFace>>(m_faces);
}

std::shared_ptr<std::vector<CarVertex>> KRAnimation::GetOriginalVertices() const
{
    return std::make_shared<std::vector<CarVertex>>(m_vertices);
}

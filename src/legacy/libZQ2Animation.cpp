#include "legacy/libZQ2Animation.h"

#include <stdexcept>

namespace libZQ2 {

void Animation::setKPS(std::uint32_t kps)
{
    if (kps == 0) {
        throw std::invalid_argument("Animation::setKPS( kps ), the argument 'kps' cannot be set to 0!");
    }
    m_kps = kps;
}

double Animation::getTime() const
{
    if (m_kps == 0) {
        throw std::invalid_argument("Animation::getTime(), the member 'kps' is 0!");
    }
    return static_cast<double>(m_frames.size()) / m_kps;
}

Animation::Frame Animation::getFrame(std::size_t index) const
{
    if (m_frames.empty()) {
        throw std::out_of_range("Animation::m_frames in ::getFrame(), there are no frames!");
    }
    if (index >= m_frames.size()) {
        throw std::out_of_range("Animation::m_frames in ::getFrame(), the index refers to a frame beyond the max range!");
    }
    return m_frames[index];
}

} // namespace libZQ2

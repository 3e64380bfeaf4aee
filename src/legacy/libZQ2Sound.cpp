#include "legacy/libZQ2Sound.h"

#include <stdexcept>

namespace libZQ2 {

void Sound::setWaveData(std::uint16_t bitDepth, std::uint16_t channels, std::uint32_t length, std::uint32_t frequency,
                        const std::vector<std::int16_t>& samples)
{
    if (bitDepth < 8 || bitDepth > 39) {
        throw std::invalid_argument("bitdepth is invalid.");
    }
    const std::uint64_t needed = length / (bitDepth / 8u);
    if (channels == 0 || length == 0 || frequency == 0 || samples.empty() || samples.size() < needed) {
        throw std::invalid_argument("An invalid argument was supplied");
    }
    m_bitDepth = bitDepth;
    m_channels = channels;
    m_length = length;
    m_frequency = frequency;
    m_samples = samples;
}

} // namespace libZQ2

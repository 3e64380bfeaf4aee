#include "legacy/libZQ2Sound.h"

#include <sndfile.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>

namespace libZQ2 {

namespace {

constexpr sf_count_t kFramesPerBlock = 4096;

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Reads every frame as interleaved 16-bit samples of the file's own channels.
std::vector<std::int16_t> readAllFrames(SNDFILE* file, int channels)
{
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> block(static_cast<std::size_t>(kFramesPerBlock * channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file, block.data(), kFramesPerBlock);
        if (frames <= 0) {
            break;
        }
        samples.insert(samples.end(), block.begin(), block.begin() + frames * channels);
        if (frames < kFramesPerBlock) {
            break;
        }
    }
    return samples;
}

// Mixes interleaved frames of more than two channels down to stereo: even channels go left,
// odd channels right, each side averaged.
std::vector<std::int16_t> mixDownToStereo(const std::vector<std::int16_t>& samples, int channels)
{
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    const int leftCount = (channels + 1) / 2;
    const int rightCount = channels / 2;
    std::vector<std::int16_t> stereo(frames * 2);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        long left = 0;
        long right = 0;
        for (int channel = 0; channel < channels; ++channel) {
            const long value = samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
            (channel % 2 == 0 ? left : right) += value;
        }
        stereo[frame * 2] = static_cast<std::int16_t>(left / leftCount);
        stereo[frame * 2 + 1] = static_cast<std::int16_t>(right / rightCount);
    }
    return stereo;
}

} // namespace

Sound::Sound(const std::string& path)
{
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate <= 0) {
        std::cout << "Warning: Failed to load audio file: " << path << std::endl;
        return;
    }
    // Float sources are scaled to the full 16-bit range rather than clipped.
    sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    std::vector<std::int16_t> samples = readAllFrames(file.get(), info.channels);
    int channels = info.channels;
    if (channels > 2) {
        samples = mixDownToStereo(samples, channels);
        channels = 2;
    }
    const std::size_t maxSamples = std::numeric_limits<std::uint32_t>::max() / 2;
    if (samples.size() > maxSamples) {
        // erase, not resize: this only shrinks, and g++ 12 misreads resize's growing path as out of bounds.
        samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(maxSamples - maxSamples % static_cast<std::size_t>(channels)),
                      samples.end());
    }
    m_samples = std::move(samples);
    m_bitDepth = 16;
    m_channels = static_cast<std::uint16_t>(channels);
    m_length = static_cast<std::uint32_t>(m_samples.size() * sizeof(std::int16_t));
    m_frequency = static_cast<std::uint32_t>(info.samplerate);
    if (m_samples.empty()) {
        std::cout << "Warning: Audio file has no samples: " << path << std::endl;
        m_channels = 0;
        m_frequency = 0;
    }
}

Sound::Sound(const Sound& other)
{
    copyFormatAndSamples(other);
}

Sound& Sound::operator=(const Sound& other)
{
    if (this != &other) {
        copyFormatAndSamples(other);
    }
    return *this;
}

void Sound::copyFormatAndSamples(const Sound& other)
{
    m_samples = other.m_samples;
    m_bitDepth = other.m_bitDepth;
    m_channels = other.m_channels;
    m_length = other.m_length;
    m_frequency = other.m_frequency;
}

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

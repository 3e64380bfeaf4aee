// A legacy sound: 16-bit PCM samples with their format, set directly or decoded from a sound
// file (WAV, FLAC, Ogg Vorbis, MP3 and whatever else libsndfile reads).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace libZQ2 {

class Sound {
public:
    Sound() = default;
    // Decodes the file to 16-bit samples at its own rate; more than two channels are mixed down
    // to two. A file that cannot be read leaves an empty sound after a warning; never throws.
    explicit Sound(const std::string& path);
    // Copies take the format and samples; the name stays with the object (a copy has none).
    Sound(const Sound& other);
    Sound& operator=(const Sound& other);

    const std::string& getName() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Stores the samples. Throws std::invalid_argument "bitdepth is invalid." for a bit depth
    // outside 8 … 39, and "An invalid argument was supplied" for zero channels, length or
    // frequency, no samples, or fewer samples than length ÷ (bitDepth ÷ 8).
    void setWaveData(std::uint16_t bitDepth, std::uint16_t channels, std::uint32_t length, std::uint32_t frequency,
                     const std::vector<std::int16_t>& samples);

    std::vector<std::int16_t> getWaveData() const { return m_samples; }
    const std::vector<std::int16_t>& getWaveDataInternal() const { return m_samples; }
    std::uint16_t getBitDepth() const { return m_bitDepth; }
    std::uint16_t getChannels() const { return m_channels; }
    std::uint32_t getLength() const { return m_length; }        // bytes of sample data
    std::uint32_t getFrequency() const { return m_frequency; }  // samples per second

private:
    void copyFormatAndSamples(const Sound& other);

    std::string m_name;
    std::vector<std::int16_t> m_samples;
    std::uint16_t m_bitDepth = 0;
    std::uint16_t m_channels = 0;
    std::uint32_t m_length = 0;
    std::uint32_t m_frequency = 0;
};

} // namespace libZQ2

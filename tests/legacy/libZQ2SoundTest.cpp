// Legacy sounds: decoding sound files written here with libsndfile (each container the
// library can write), mixing down many channels, bad files, copies and the sample setter's
// argument rules.
#include "legacy/libZQ2Sound.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <stdexcept>

namespace {

// A ramp of frames × channels samples where channel c of frame f holds f * 10 + c * 1000.
std::vector<std::int16_t> ramp(int frames, int channels)
{
    std::vector<std::int16_t> samples;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(static_cast<std::int16_t>(f * 10 + c * 1000));
        }
    }
    return samples;
}

// Writes samples with libsndfile; false when this libsndfile cannot write the format.
bool writeSound(const std::filesystem::path& path, int format, int channels, int rate,
                const std::vector<std::int16_t>& samples)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    if (!sf_format_check(&info)) {
        return false;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels)));
    sf_close(file);
    return true;
}

TEST(libZQ2SoundTest, DecodesEveryContainerAtItsOwnRateAndChannels)
{
    struct Case {
        const char* name;
        int format;
        bool lossless;
    };
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
    };
    krtest::TempDirectory folder;
    const int frames = 11025;
    std::vector<std::int16_t> sine;
    for (int f = 0; f < frames; ++f) {
        const auto value = static_cast<std::int16_t>(8000 * std::sin(f * 0.05));
        sine.push_back(value);
        sine.push_back(static_cast<std::int16_t>(-value));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!writeSound(folder / c.name, c.format, 2, 22050, sine)) {
            ADD_FAILURE() << "libsndfile cannot write " << c.name;
            continue;
        }
        const libZQ2::Sound sound((folder / c.name).string());
        EXPECT_EQ(sound.getBitDepth(), 16);
        EXPECT_EQ(sound.getChannels(), 2);
        EXPECT_EQ(sound.getFrequency(), 22050u);
        EXPECT_EQ(sound.getLength(), sound.getWaveDataInternal().size() * 2);
        EXPECT_TRUE(sound.getName().empty());
        if (c.lossless) {
            EXPECT_EQ(sound.getWaveDataInternal(), sine);
        } else {
            // Lossy codecs keep the length within a frame block and the tone's loudness.
            const auto decoded = sound.getWaveDataInternal().size() / 2;
            EXPECT_NEAR(static_cast<double>(decoded), frames, 2500.0);
            int loud = 0;
            for (std::int16_t s : sound.getWaveDataInternal()) {
                loud += std::abs(s) > 4000 ? 1 : 0;
            }
            EXPECT_GT(loud, frames / 2);
        }
    }
}

TEST(libZQ2SoundTest, MoreThanTwoChannelsMixDownToStereo)
{
    krtest::TempDirectory folder;
    ASSERT_TRUE(writeSound(folder / "six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 8000, ramp(5000, 6)));
    const libZQ2::Sound sound((folder / "six.wav").string());

    ASSERT_EQ(sound.getChannels(), 2);
    ASSERT_EQ(sound.getWaveDataInternal().size(), 10000u);
    EXPECT_EQ(sound.getFrequency(), 8000u);
    // Frame 3: channels hold 30, 1030, 2030, 3030, 4030, 5030; left averages the even ones.
    EXPECT_EQ(sound.getWaveDataInternal()[6], 2030);
    EXPECT_EQ(sound.getWaveDataInternal()[7], 3030);
}

TEST(libZQ2SoundTest, UnreadableFilesLeaveAnEmptySound)
{
    krtest::TempDirectory folder;
    std::ofstream(folder / "noise.wav") << "not a sound file";
    ASSERT_TRUE(writeSound(folder / "empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, {}));
    for (const char* name : {"missing.wav", "noise.wav", "empty.wav"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        const libZQ2::Sound sound((folder / name).string());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(sound.getWaveDataInternal().empty());
        EXPECT_EQ(sound.getChannels(), 0);
        EXPECT_EQ(sound.getFrequency(), 0u);
        EXPECT_NE(log.find(std::string(name) == "empty.wav" ? "Warning: Audio file has no samples: "
                                                             : "Warning: Failed to load audio file: "),
                  std::string::npos);
    }
}

TEST(libZQ2SoundTest, CopiesTakeSamplesAndFormatButNotTheName)
{
    libZQ2::Sound original;
    original.setName("Roar");
    original.setWaveData(16, 1, 6, 11025, {1, 2, 3});
    const libZQ2::Sound copy(original);
    EXPECT_TRUE(copy.getName().empty());
    EXPECT_EQ(copy.getWaveDataInternal(), original.getWaveDataInternal());
    EXPECT_EQ(copy.getFrequency(), 11025u);

    libZQ2::Sound assigned;
    assigned.setName("Kept");
    assigned = original;
    EXPECT_EQ(assigned.getName(), "Kept");
    EXPECT_EQ(assigned.getLength(), 6u);
    original.setWaveData(16, 1, 2, 8000, {9});
    EXPECT_EQ(assigned.getWaveDataInternal(), (std::vector<std::int16_t>{1, 2, 3}));
}

TEST(libZQ2SoundTest, SampleSetterRefusesBadArguments)
{
    struct Case {
        std::uint16_t bitDepth, channels;
        std::uint32_t length, frequency;
        std::size_t samples;
        const char* error;   // null: accepted
    };
    const Case cases[] = {
        {16, 1, 8, 22050, 3, "An invalid argument was supplied"},
        {16, 1, 8, 22050, 4, nullptr},
        {40, 1, 8, 22050, 8, "bitdepth is invalid."},
        {7, 1, 8, 22050, 8, "bitdepth is invalid."},
        {39, 1, 8, 22050, 8, nullptr},
        {16, 0, 8, 22050, 8, "An invalid argument was supplied"},
        {16, 1, 0, 22050, 8, "An invalid argument was supplied"},
        {16, 1, 8, 0, 8, "An invalid argument was supplied"},
        {16, 1, 8, 22050, 0, "An invalid argument was supplied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitDepth << " bits, " << c.samples << " samples");
        libZQ2::Sound sound;
        const std::vector<std::int16_t> samples(c.samples, 7);
        if (!c.error) {
            sound.setWaveData(c.bitDepth, c.channels, c.length, c.frequency, samples);
            EXPECT_EQ(sound.getBitDepth(), c.bitDepth);
            EXPECT_EQ(sound.getWaveData(), samples);
            continue;
        }
        try {
            sound.setWaveData(c.bitDepth, c.channels, c.length, c.frequency, samples);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.error);
            EXPECT_EQ(sound.getBitDepth(), 0);
        }
    }
}

} // namespace

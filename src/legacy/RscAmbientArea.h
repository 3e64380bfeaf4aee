// One ambient area of a map's resource file: its table of random sounds, how many rows of it
// are in use, its loudness and the countdown to its next random sound.
#pragma once
#include <array>
#include <cstdint>

struct RscAmbientArea {
    // One random-sound row (16 bytes in the file).
    struct Row {
        std::int32_t soundIndex = 0;    // into the file's random sounds
        std::int32_t volume = 0;        // 0 … 256 scale
        std::int32_t frequency = 0;     // seconds between sounds (row 0 sets the area's)
        std::uint16_t environment = 0;  // acoustic environment (row 0 sets the area's)
        std::uint16_t flags = 0;        // non-zero: not played at night
    };
    static constexpr int kRows = 16;

    std::array<Row, kRows> rows{};
    std::int32_t rsfxCount = 0;        // rows in use, 0 … 16
    std::int32_t ambientVolume = 128;  // 128 = unity
    std::int32_t timerMs = 0;          // until the next random sound

    std::int32_t randomFrequency() const { return rows[0].frequency; }
    std::uint32_t environment() const { return rows[0].environment; }
};

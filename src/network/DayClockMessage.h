// The host's day clock on the wire: packet type 126, then the cycle length in minutes, the seconds
// into the cycle and the sun direction the cycle turns, all little-endian 32-bit floats (21 bytes).
#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Network {

struct DayClockMessage {
    static constexpr std::uint8_t kPacketType = 126;
    static constexpr std::size_t kSize = 21;

    float minutesPerDay = 0.0f; // 0 stops the cycle
    float secondsIn = 0.0f;
    glm::vec3 sunDirection{0.0f};

    // Nothing when either number is not finite; negative numbers are sent as 0.
    static std::optional<std::array<std::uint8_t, kSize>> encode(float minutesPerDay, float secondsIn,
                                                                 const glm::vec3& sunDirection);
    // Reads the payload after the type byte. Nothing for fewer than 20 bytes, a number that is not
    // finite, or negative minutes or seconds.
    static std::optional<DayClockMessage> decode(const std::uint8_t* payload, std::size_t length);
};

} // namespace Network

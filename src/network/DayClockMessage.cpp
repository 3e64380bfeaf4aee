#include "network/DayClockMessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Network {

namespace {

void putFloat(std::uint8_t* at, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

float getFloat(const std::uint8_t* at)
{
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::optional<std::array<std::uint8_t, DayClockMessage::kSize>>
DayClockMessage::encode(float minutesPerDay, float secondsIn, const glm::vec3& sunDirection)
{
    if (!std::isfinite(minutesPerDay) || !std::isfinite(secondsIn)) {
        return std::nullopt;
    }
    std::array<std::uint8_t, kSize> bytes{};
    bytes[0] = kPacketType;
    putFloat(&bytes[1], std::max(minutesPerDay, 0.0f));
    putFloat(&bytes[5], std::max(secondsIn, 0.0f));
    for (int axis = 0; axis < 3; ++axis) {
        putFloat(&bytes[static_cast<std::size_t>(9 + 4 * axis)], sunDirection[axis]);
    }
    return bytes;
}

std::optional<DayClockMessage> DayClockMessage::decode(const std::uint8_t* payload, std::size_t length)
{
    if (!payload || length < kSize - 1) {
        return std::nullopt;
    }
    DayClockMessage message;
    message.minutesPerDay = getFloat(payload);
    message.secondsIn = getFloat(payload + 4);
    for (int axis = 0; axis < 3; ++axis) {
        message.sunDirection[axis] = getFloat(payload + 8 + 4 * axis);
    }
    const bool finite = std::isfinite(message.minutesPerDay) && std::isfinite(message.secondsIn) &&
                        std::isfinite(message.sunDirection.x) && std::isfinite(message.sunDirection.y) &&
                        std::isfinite(message.sunDirection.z);
    if (!finite || message.minutesPerDay < 0.0f || message.secondsIn < 0.0f) {
        return std::nullopt;
    }
    return message;
}

} // namespace Network

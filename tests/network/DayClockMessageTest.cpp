// The day-clock message: its 21 little-endian bytes, and the messages a guest refuses (short,
// not finite, negative) so that a hostile host cannot upset the guest's clock.
#include "network/DayClockMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using Network::DayClockMessage;

TEST(DayClockMessage, EncodesTypeAndFiveLittleEndianFloats)
{
    const auto bytes = DayClockMessage::encode(24.0f, 1.5f, glm::vec3(-1.0f, 0.5f, 2.0f));
    ASSERT_TRUE(bytes);
    const std::array<std::uint8_t, 21> expected = {
        126,                    // type
        0x00, 0x00, 0xC0, 0x41, // 24.0
        0x00, 0x00, 0xC0, 0x3F, // 1.5
        0x00, 0x00, 0x80, 0xBF, // -1.0
        0x00, 0x00, 0x00, 0x3F, // 0.5
        0x00, 0x00, 0x00, 0x40, // 2.0
    };
    EXPECT_EQ(*bytes, expected);
    const auto back = DayClockMessage::decode(bytes->data() + 1, bytes->size() - 1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->minutesPerDay, 24.0f);
    EXPECT_EQ(back->secondsIn, 1.5f);
    EXPECT_EQ(back->sunDirection, glm::vec3(-1.0f, 0.5f, 2.0f));
}

TEST(DayClockMessage, SendsNegativesAsZeroAndNothingThatIsNotFinite)
{
    const auto clamped = DayClockMessage::encode(-3.0f, -7.0f, glm::vec3(0.0f));
    ASSERT_TRUE(clamped);
    const auto read = DayClockMessage::decode(clamped->data() + 1, 20);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->minutesPerDay, 0.0f);
    EXPECT_EQ(read->secondsIn, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(DayClockMessage::encode(nan, 1.0f, glm::vec3(0.0f)));
    EXPECT_FALSE(DayClockMessage::encode(1.0f, inf, glm::vec3(0.0f)));
}

TEST(DayClockMessage, HostileMessagesAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto payloadOf = [](float minutes, float seconds, glm::vec3 direction) {
        std::vector<std::uint8_t> payload(20);
        const float values[5] = {minutes, seconds, direction.x, direction.y, direction.z};
        std::memcpy(payload.data(), values, sizeof values); // the build machine is little-endian
        return payload;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        bool accepted;
    };
    std::vector<std::uint8_t> longer = payloadOf(10.0f, 5.0f, glm::vec3(0.0f, -1.0f, 0.0f));
    longer.resize(64, 0xFF);
    const Case cases[] = {
        {"well formed", payloadOf(10.0f, 5.0f, glm::vec3(0.0f, -1.0f, 0.0f)), true},
        {"longer than needed", longer, true},
        {"one byte short", std::vector<std::uint8_t>(19, 0), false},
        {"empty", {}, false},
        {"NaN minutes", payloadOf(nan, 5.0f, glm::vec3(0.0f)), false},
        {"infinite seconds", payloadOf(10.0f, inf, glm::vec3(0.0f)), false},
        {"NaN direction", payloadOf(10.0f, 5.0f, glm::vec3(0.0f, nan, 0.0f)), false},
        {"infinite direction", payloadOf(10.0f, 5.0f, glm::vec3(-inf, 0.0f, 0.0f)), false},
        {"negative minutes", payloadOf(-1.0f, 5.0f, glm::vec3(0.0f)), false},
        {"negative seconds", payloadOf(10.0f, -0.5f, glm::vec3(0.0f)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayClockMessage::decode(c.payload.data(), c.payload.size()).has_value(), c.accepted) << c.what;
    }
    EXPECT_FALSE(DayClockMessage::decode(nullptr, 20));
}

} // namespace

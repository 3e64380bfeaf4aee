// What a creature record authors for dawn, day and night: gait clips and speeds, senses and
// temper that replace the creature's own values at that time of day.
#pragma once
#include <array>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The gait values a time of day may replace.
struct KRTimeOfDayGait {
    std::string walkClip;
    std::string runClip;
    std::string swimClip;
    std::string roarClip;
    float walkSpeed = 0.0f;
    float runSpeed = 0.0f;

    bool operator==(const KRTimeOfDayGait&) const = default;
};

// The sense and temper values a time of day may replace.
struct KRTimeOfDaySenses {
    float vision = 0.0f;
    float hearingRange = 0.0f;
    float smellBaseRange = 0.0f;
    float smellDetectionThreshold = 0.0f;
    float aggression = 0.0f;
    float chargeDistance = 0.0f;

    bool operator==(const KRTimeOfDaySenses&) const = default;
};

class KRTimeOfDayOverrides {
public:
    enum class Time { Dawn = 0, Day = 1, Night = 2 };

    // One time's authored values; each is absent unless the record set it.
    struct Block {
        std::optional<std::string> walkClip;
        std::optional<std::string> runClip;
        std::optional<std::string> swimClip;
        std::optional<std::string> roarClip;
        std::optional<float> walkSpeed;
        std::optional<float> runSpeed;
        std::optional<float> vision;
        std::optional<float> hearingRange;
        std::optional<float> smellBaseRange;
        std::optional<float> smellDetectionThreshold;
        std::optional<float> aggression;
        std::optional<float> chargeDistance;

        bool empty() const;
        bool operator==(const Block&) const = default;
    };

    struct Authored {
        bool vision = false;
        bool smell = false;        // the smell range or the smell threshold
        bool aggression = false;

        bool operator==(const Authored&) const = default;
    };

    static constexpr std::array<const char*, 3> kKeys = {"dawn", "day", "night"};

    // The record's "timeOfDayOverrides". Never fails: every value is type-tested before it is
    // read, and values that fail their test are left unauthored.
    static KRTimeOfDayOverrides parse(const nlohmann::json& record);
    // Night when the night flag is set, else dawn when the dawn flag is set, else day.
    static Time timeOf(bool night, bool dawn);

    KRTimeOfDayGait apply(const KRTimeOfDayGait& base, Time time) const;
    KRTimeOfDaySenses apply(const KRTimeOfDaySenses& base, Time time) const;
    Authored authored(Time time) const;
    bool empty() const;
    const Block& block(Time time) const { return m_blocks[static_cast<int>(time)]; }

    bool operator==(const KRTimeOfDayOverrides&) const = default;

private:
    std::array<Block, 3> m_blocks;
};

// One kind of world object of a map (tree, bush, rock, hut) as its resource file describes it.
// So far it holds the legacy object-info record, which the map's classic shadows read.
#pragma once
#include <cstdint>

class KRWorldModel {
public:
    // The 64-byte legacy object-info record: sixteen 32-bit fields.
    struct ObjectInfo {
        std::int32_t radius = 0;               // collision radius
        std::int32_t yLo = 0;                  // bottom height
        std::int32_t yHi = 0;                  // top height
        std::int32_t shadowLength = 0;         // length of the cast shadow line, 1/256 tile
        std::int32_t shadowStrength = 0;       // darkening of the line and contact shadow
        std::int32_t shadowCircleRadius = 0;   // radius of the soft shadow circle, 1/256 tile
        std::int32_t shadowCircleStrength = 0; // darkening at the circle's centre
        std::int32_t flags = 0;                // object flags (bit 4 bounded, bit 31 animated)
        std::int32_t rest[8] = {};
    };
    static_assert(sizeof(ObjectInfo) == 64);

    explicit KRWorldModel(const ObjectInfo& info) : m_info(info) {}

    // The model's object-info record.
    const ObjectInfo* getObjectInfo() const { return &m_info; }

private:
    ObjectInfo m_info;
};

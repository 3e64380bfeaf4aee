// The legacy vertex and face records of .CAR, .3DF and .RSC models, as stored in the files.
#pragma once
#include <cstdint>

class KRByteCursor;

// One vertex (16 bytes): position in legacy model units, the bone group it belongs to, and
// whether it is hidden.
struct CarVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::int16_t owner = 0;
    std::int16_t hide = 0;
};
static_assert(sizeof(CarVertex) == 16);

// One triangle (64 bytes): corner vertex indices, the corners' texel columns (u) and rows (v),
// face flags, and further bytes carried along unread (bytes 52-54 hold the fur matte amounts).
struct CarFace {
    std::int32_t v[3] = {};
    std::int32_t tu[3] = {};
    std::int32_t tv[3] = {};
    std::uint16_t flags = 0;
    std::uint8_t rest[26] = {};   // bytes 38 … 63 of the record
};
static_assert(sizeof(CarFace) == 64);

// Face flags interpreted outside the renderer.
constexpr std::uint16_t kCarFaceMortal = 0x10;
constexpr std::uint16_t kCarFaceMaterialMask = 0x20 | 0x40;
constexpr std::uint16_t kCarFaceFur = 0x4000;

// Reads one record as stored; a short read fails the cursor.
CarFace readCarFace(KRByteCursor& cursor);
CarVertex readCarVertex(KRByteCursor& cursor);

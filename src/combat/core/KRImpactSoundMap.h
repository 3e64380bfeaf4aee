// Colour keys painted over a creature model's texture coordinates (bone, hide, plates), one
// per face, and the lists of impact sounds that belong to each colour.
#pragma once
#include "legacy/KRArmorMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KRImpactSoundMap {
public:
    static constexpr std::uint32_t kNoColour = 0xFFFFFFFF;

    struct Table {
        std::vector<std::pair<std::uint32_t, std::vector<std::string>>> entries;   // in configured order
        std::vector<std::string> fallback;                                          // the "*" list
    };

    // "#RRGGBB" or "RRGGBB" (exactly six hexadecimal digits); none for anything else.
    static std::optional<std::uint32_t> parseColour(const std::string& text);
    // One 0xRRGGBB key per face from width × height RGB pixels (majority of four samples).
    static std::vector<std::uint32_t> bake(const std::vector<std::uint8_t>& rgb, int width, int height,
                                           const std::vector<KRArmorMap::FaceUV>& faces);
    // The image file read as RGB and baked; none (and "could not read " + path) when unreadable.
    static std::optional<std::vector<std::uint32_t>> load(const std::string& path,
                                                          const std::vector<KRArmorMap::FaceUV>& faces,
                                                          std::string* error);
    // The sounds of the first entry within 24 per channel of the colour that has sounds, else
    // the "*" list, else none.
    static const std::vector<std::string>* soundsFor(const Table& table, std::uint32_t colour);
};

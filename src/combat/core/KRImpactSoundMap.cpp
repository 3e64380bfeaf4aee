#include "combat/core/KRImpactSoundMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stb_image.h>

std::optional<std::uint32_t> KRImpactSoundMap::parseColour(const std::string& text)
{
    const std::string digits = (!text.empty() && text[0] == '#') ? text.substr(1) : text;
    if (digits.size() != 6 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

std::vector<std::uint32_t> KRImpactSoundMap::bake(const std::vector<std::uint8_t>& rgb, int width, int height,
                                                  const std::vector<KRArmorMap::FaceUV>& faces)
{
    std::vector<std::uint32_t> keys(faces.size(), kNoColour);
    if (width <= 0 || height <= 0 || faces.empty() ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return keys;
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        // Samples: centroid, then the midpoints toward corners 0, 1 and 2.
        std::uint32_t s[4];
        const auto points = KRArmorMap::samplePoints(faces[f]);
        for (int k = 0; k < 4; ++k) {
            const std::size_t i = KRArmorMap::pixelAt(points[k], width, height) * 3;
            s[k] = (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
        }
        int votes[4];
        for (int i = 0; i < 4; ++i) {
            votes[i] = static_cast<int>(std::count(std::begin(s), std::end(s), s[i]));
        }
        if (votes[3] > votes[0] && votes[3] > votes[1] && votes[3] > votes[2]) {
            keys[f] = s[3];
        } else if (votes[2] > votes[0] && votes[2] > votes[1]) {
            keys[f] = s[2];
        } else if (votes[1] > votes[0]) {
            keys[f] = s[1];
        } else {
            keys[f] = s[0];
        }
    }
    return keys;
}

std::optional<std::vector<std::uint32_t>> KRImpactSoundMap::load(const std::string& path,
                                                                 const std::vector<KRArmorMap::FaceUV>& faces,
                                                                 std::string* error)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        stbi_image_free(pixels);
        if (error != nullptr) {
            *error = "could not read " + path;
        }
        return std::nullopt;
    }
    const std::vector<std::uint8_t> rgb(pixels, pixels + static_cast<std::size_t>(width) * height * 3);
    stbi_image_free(pixels);
    return bake(rgb, width, height, faces);
}

const std::vector<std::string>* KRImpactSoundMap::soundsFor(const Table& table, std::uint32_t colour)
{
    if (colour != kNoColour) {
        auto near = [colour](std::uint32_t key) {
            for (int shift : {16, 8, 0}) {
                if (std::abs(int((colour >> shift) & 0xFF) - int((key >> shift) & 0xFF)) > 24) {
                    return false;
                }
            }
            return true;
        };
        for (const auto& [key, sounds] : table.entries) {
            if (!sounds.empty() && near(key)) {
                return &sounds;
            }
        }
    }
    return table.fallback.empty() ? nullptr : &table.fallback;
}

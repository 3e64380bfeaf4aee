#include "legacy/KRArmorMap.h"

#include <algorithm>
#include <cmath>
#include <stb_image.h>

std::array<glm::vec2, 4> KRArmorMap::samplePoints(const FaceUV& f)
{
    const glm::vec2 c((f.u0 + f.u1 + f.u2) / 3.0f, (f.v0 + f.v1 + f.v2) / 3.0f);
    return {c, (glm::vec2(f.u0, f.v0) + c) / 2.0f, (glm::vec2(f.u1, f.v1) + c) / 2.0f, (glm::vec2(f.u2, f.v2) + c) / 2.0f};
}

namespace {

// A texture coordinate scaled to pixels, truncated toward zero and held inside 0 … size − 1; a
// coordinate that is not a number reads the first pixel.
int pixelIndex(float coordinate, int size)
{
    const float scaled = coordinate * static_cast<float>(size);
    if (std::isnan(scaled)) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::clamp(scaled, -1e9f, 1e9f)), 0, size - 1);
}

} // namespace

std::size_t KRArmorMap::pixelAt(const glm::vec2& uv, int width, int height)
{
    return static_cast<std::size_t>(pixelIndex(uv.y, height)) * width + pixelIndex(uv.x, width);
}

std::vector<float> KRArmorMap::bake(const std::vector<std::uint8_t>& grey, int width, int height,
                                    const std::vector<FaceUV>& faces)
{
    std::vector<float> result(faces.size(), kNeutralGrey);
    if (width <= 0 || height <= 0 || grey.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return result;
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        float sum = 0.0f;
        for (const glm::vec2& point : samplePoints(faces[i])) {
            sum += grey[pixelAt(point, width, height)];
        }
        result[i] = sum / 4.0f / 255.0f;
    }
    return result;
}

std::optional<std::vector<float>> KRArmorMap::load(const std::string& path, const std::vector<FaceUV>& faces,
                                                   std::string* error)
{
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 1);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        stbi_image_free(pixels);
        if (error != nullptr) {
            *error = "could not read " + path;
        }
        return std::nullopt;
    }
    const std::vector<std::uint8_t> grey(pixels, pixels + static_cast<std::size_t>(width) * height);
    stbi_image_free(pixels);
    return bake(grey, width, height, faces);
}

float KRArmorMap::scaleForGrey(float grey, float maximum)
{
    const float g = std::clamp(grey, 0.0f, 1.0f);
    if (g <= kNeutralGrey) {
        return g / kNeutralGrey;
    }
    return 1.0f + (g - kNeutralGrey) / 0.4980392f * (std::max(maximum, 1.0f) - 1.0f);
}

float KRArmorMap::scaleAt(const std::vector<float>* map, int face, float maximum)
{
    if (map == nullptr || face < 0 || static_cast<std::size_t>(face) >= map->size()) {
        return 1.0f;
    }
    return scaleForGrey((*map)[face], maximum);
}

// A grey image over a model's texture coordinates telling where it is armoured, baked into
// one grey value (0 … 1) per face; mid grey is neutral.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

class KRArmorMap {
public:
    // u and v (0 … 1) of a face's three corners.
    struct FaceUV {
        float u0, v0, u1, v1, u2, v2;
    };
    static constexpr float kNeutralGrey = 0.5019608f;   // 128 ÷ 255

    // Where a face is sampled: its centroid, then the midpoints toward corners 0, 1 and 2.
    static std::array<glm::vec2, 4> samplePoints(const FaceUV& face);
    // The pixel index under (u, v) of a width × height image (row 0 first), clamped to the image.
    static std::size_t pixelAt(const glm::vec2& uv, int width, int height);

    // One grey per face, sampled at the centroid and the three corner-centroid midpoints; all
    // neutral when the image is unusable (no size or fewer than width × height bytes).
    static std::vector<float> bake(const std::vector<std::uint8_t>& grey, int width, int height,
                                   const std::vector<FaceUV>& faces);
    // The image file decoded to grey and baked; none (and "could not read " + path) when the
    // file cannot be decoded or has no pixels.
    static std::optional<std::vector<float>> load(const std::string& path, const std::vector<FaceUV>& faces,
                                                  std::string* error);
    // Damage scale of a grey: 0 for black, 1 for neutral, up to max(maximum, 1) for white.
    static float scaleForGrey(float grey, float maximum);
    // The face's damage scale; 1 without a map or for a face outside it.
    static float scaleAt(const std::vector<float>* map, int face, float maximum);
};

// Reads a depth map the way a receiver does: a full-screen program samples the map over a square of
// flat ground (y = 0) centred on the origin and paints each pixel white where the ground is nearer
// the map's eye than what the map holds (lit, uncovered) and black where it is behind (shadowed,
// covered). Outside the map the border decides.
#pragma once
#include "GLTestContext.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

class ShaderProgram;

namespace krtest {

class GLDepthProbe {
public:
    // Writes the probe's sources into the folder and builds it on the context's device.
    GLDepthProbe(GLTestContext& context, const std::filesystem::path& folder);
    ~GLDepthProbe();

    // The window's image of the ground x, z in [-halfSize, halfSize] seen through the map.
    std::vector<std::uint8_t> sample(KRRhiTexture* map, const glm::mat4& lightSpace, float halfSize);
    // Whether the ground point (x, z) is lit in a probe image of the given half size.
    bool lit(const std::vector<std::uint8_t>& image, float halfSize, float x, float z) const;

private:
    GLTestContext& m_context;
    std::unique_ptr<ShaderProgram> m_program;
};

} // namespace krtest

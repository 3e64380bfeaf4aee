#include "render/KRLightningChannel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

float smoothEdge(float e)
{
    return e * e * (3.0f - 2.0f * e);
}

float radians(float degrees)
{
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// Dark where the channel leaves the cloud, fading in the last stretch above the ground.
float mainBrightness(float y)
{
    return smoothEdge(std::clamp((1.0f - y) / 0.14f, 0.0f, 1.0f)) *
           smoothEdge(std::clamp((y + 0.02f) / 0.14f, 0.0f, 1.0f));
}

// A branch's tip stays above the ground.
float lengthAboveGround(float length, glm::vec2 start, float angle)
{
    return std::min(length, std::max(start.y, 0.0f) / std::cos(angle));
}

} // namespace

std::vector<glm::vec2> KRLightningChannel::displace(glm::vec2 a, glm::vec2 b, int levels, float roughness, Rng& rng)
{
    std::vector<glm::vec2> line{a, b};
    for (int level = 0; level < levels; ++level) {
        std::vector<glm::vec2> finer;
        finer.reserve(line.size() * 2 - 1);
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const glm::vec2 p = line[i];
            const glm::vec2 d = line[i + 1] - p;
            finer.push_back(p);
            const float offset = (2.0f * rng.unit() - 1.0f) * roughness * 0.5f;
            finer.push_back((p + line[i + 1]) * 0.5f + glm::vec2(-d.y, d.x) * offset);
        }
        finer.push_back(line.back());
        line = std::move(finer);
    }
    return line;
}

KRLightningChannel::Path KRLightningChannel::shoot(glm::vec2 start, int side, float angle, float length, int levels,
                                                   float brightness, float width, Rng& rng)
{
    const glm::vec2 end = start + glm::vec2(static_cast<float>(side) * std::sin(angle), -std::cos(angle)) * length;
    Path path;
    path.points = displace(start, end, levels, 0.48f, rng);
    const float last = static_cast<float>(path.points.size() - 1);
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        path.brightness.push_back(brightness * std::pow(1.0f - static_cast<float>(i) / last, 0.8f));
    }
    path.width = width;
    path.branch = true;
    return path;
}

std::vector<KRLightningChannel::Path> KRLightningChannel::generate(unsigned seed)
{
    Rng rng(seed);
    Path main;
    const float endX = -0.22f + 0.44f * rng.unit();
    main.points = displace({0.0f, 1.0f}, {endX, 0.0f}, 7, 0.42f, rng);
    for (const glm::vec2& point : main.points) {
        main.brightness.push_back(mainBrightness(point.y));
    }
    std::vector<Path> paths{main};
    const int branches = 2 + static_cast<int>(5.0f * rng.unit());
    for (int b = 0; b < branches; ++b) {
        const float along = 0.06f + 0.59f * rng.unit();
        const auto i = static_cast<std::size_t>(along * static_cast<float>(main.points.size() - 1));
        const glm::vec2 start = main.points[i];
        const int side = rng.unit() < 0.5f ? -1 : 1;
        const float angle = radians(18.0f + 42.0f * rng.unit());
        const float length = lengthAboveGround(0.1f + 0.2f * rng.unit(), start, angle);
        const float brightness = main.brightness[i] * (0.35f + 0.35f * rng.unit());
        Path branch = shoot(start, side, angle, length, 5, brightness, 0.55f, rng);
        if (rng.unit() < 0.45f) {
            const float forkAt = 0.25f + 0.35f * rng.unit();
            const auto j = static_cast<std::size_t>(forkAt * static_cast<float>(branch.points.size() - 1));
            const glm::vec2 forkStart = branch.points[j];
            const float forkAngle = std::min(angle + radians(10.0f + 25.0f * rng.unit()), radians(80.0f));
            const float forkLength = lengthAboveGround(length * (0.3f + 0.25f * rng.unit()), forkStart, forkAngle);
            paths.push_back(shoot(forkStart, side, forkAngle, forkLength, 4, branch.brightness[j] * 0.7f, 0.35f, rng));
        }
        paths.push_back(std::move(branch));
    }
    return paths;
}

bool KRLightningChannel::showsChannel(unsigned id, float distance)
{
    Rng rng(id ^ 0x9e3779b9u);
    return rng.unit() < 0.85f - 0.35f * std::clamp(distance, 0.0f, 1.0f);
}

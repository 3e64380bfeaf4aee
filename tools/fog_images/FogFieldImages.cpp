#include "FogFieldImages.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

using Field = std::vector<float>;   // kSide x kSide values, row-major
constexpr int kSide = FogFieldImages::kSide;

std::uint32_t hashLattice(int i, int j, std::uint32_t seed)
{
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(i) * 0x8da6b343u) ^ (static_cast<std::uint32_t>(j) * 0xd8163841u);
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

// Value noise on a lattice of cells x cells corners that wraps around the image.
Field latticeNoise(int cells, std::uint32_t seed)
{
    const float cellSize = static_cast<float>(kSide) / static_cast<float>(cells);
    auto corner = [&](int i, int j) {
        return static_cast<float>(hashLattice(i % cells, j % cells, seed) >> 8) / 16777215.0f;
    };
    Field field(static_cast<std::size_t>(kSide * kSide));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int i = static_cast<int>(static_cast<float>(x) / cellSize);
            const int j = static_cast<int>(static_cast<float>(y) / cellSize);
            const float fx = smooth(static_cast<float>(x) / cellSize - static_cast<float>(i));
            const float fy = smooth(static_cast<float>(y) / cellSize - static_cast<float>(j));
            const float top = std::lerp(corner(i, j), corner(i + 1, j), fx);
            const float bottom = std::lerp(corner(i, j + 1), corner(i + 1, j + 1), fx);
            field[static_cast<std::size_t>(y * kSide + x)] = std::lerp(top, bottom, fy);
        }
    }
    return field;
}

// Octaves of lattice noise, each twice as fine and half as strong as the one before.
Field fractal(int baseCells, int octaves, std::uint32_t seed)
{
    Field sum(static_cast<std::size_t>(kSide * kSide), 0.0f);
    float amplitude = 1.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        const Field layer = latticeNoise(baseCells << octave, seed + static_cast<std::uint32_t>(octave) * 7919u);
        for (std::size_t k = 0; k < sum.size(); ++k) {
            sum[k] += amplitude * layer[k];
        }
        amplitude *= 0.5f;
    }
    return sum;
}

// Stretches a field over 0..1.
Field normalized(Field field)
{
    const auto [low, high] = std::minmax_element(field.begin(), field.end());
    const float base = *low;
    const float span = std::max(*high - base, 1e-6f);
    for (float& value : field) {
        value = (value - base) / span;
    }
    return field;
}

float at(const Field& field, int x, int y)
{
    const int wx = (x + kSide) % kSide;
    const int wy = (y + kSide) % kSide;
    return field[static_cast<std::size_t>(wy * kSide + wx)];
}

// The curl of a wrapping potential, (d/dy, -d/dx), scaled so its largest component is 1.
std::pair<Field, Field> curlOf(const Field& potential)
{
    Field u(potential.size()), v(potential.size());
    float largest = 1e-6f;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::size_t k = static_cast<std::size_t>(y * kSide + x);
            u[k] = at(potential, x, y + 1) - at(potential, x, y - 1);
            v[k] = at(potential, x - 1, y) - at(potential, x + 1, y);
            largest = std::max({largest, std::abs(u[k]), std::abs(v[k])});
        }
    }
    for (std::size_t k = 0; k < u.size(); ++k) {
        u[k] /= largest;
        v[k] /= largest;
    }
    return {u, v};
}

std::uint8_t byteOf(float unit)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

FogFieldImages::Image interleave(const Field& r, const Field& g, const Field& b, const Field& a)
{
    FogFieldImages::Image image;
    image.rgba.resize(static_cast<std::size_t>(kSide * kSide * 4));
    for (std::size_t k = 0; k < r.size(); ++k) {
        image.rgba[k * 4 + 0] = byteOf(r[k]);
        image.rgba[k * 4 + 1] = byteOf(g[k]);
        image.rgba[k * 4 + 2] = byteOf(b[k]);
        image.rgba[k * 4 + 3] = byteOf(a[k]);
    }
    return image;
}

std::string writePng(const std::filesystem::path& path, const FogFieldImages::Image& image)
{
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return "cannot create " + path.parent_path().string() + ": " + error.message();
    }
    if (stbi_write_png(path.string().c_str(), image.side, image.side, 4, image.rgba.data(), image.side * 4) == 0) {
        return "cannot write " + path.string();
    }
    return {};
}

} // namespace

FogFieldImages::Image FogFieldImages::noise(std::uint32_t seed)
{
    return interleave(normalized(fractal(4, 3, seed + 1)), normalized(fractal(16, 2, seed + 2)),
                      normalized(latticeNoise(128, seed + 3)), normalized(fractal(4, 3, seed + 4)));
}

FogFieldImages::Image FogFieldImages::flow(std::uint32_t seed)
{
    auto [u, v] = curlOf(fractal(4, 2, seed + 5));
    for (std::size_t k = 0; k < u.size(); ++k) {
        u[k] = 0.5f + 0.5f * u[k];
        v[k] = 0.5f + 0.5f * v[k];
    }
    return interleave(u, v, normalized(fractal(8, 2, seed + 6)), normalized(latticeNoise(128, seed + 7)));
}

std::string FogFieldImages::writeTo(const std::filesystem::path& runtimeFolder, std::uint32_t seed)
{
    std::string problem = writePng(runtimeFolder / kNoiseFile, noise(seed));
    if (problem.empty()) {
        problem = writePng(runtimeFolder / kFlowFile, flow(seed));
    }
    return problem;
}

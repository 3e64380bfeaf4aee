#include "legacy/KRTerrainDerivedRelief.h"

#include <algorithm>
#include <cmath>

namespace KRTerrainDerivedRelief {

namespace {

// An index outside 0 .. side - 1 reflected back with the edge texel repeated (-1 reads 0, side
// reads side - 1).
int reflect(int index, int side)
{
    while (index < 0 || index >= side) {
        if (index < 0) index = -index - 1;
        if (index >= side) index = 2 * side - index - 1;
    }
    return index;
}

float smoothStep01(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v * 0.5f + 0.5f, 0.0f, 1.0f) * 255.0f)); }

} // namespace

namespace detail {

void boxBlurPass(const std::vector<float>& in, std::vector<float>& out, int side, int radius, bool horizontal)
{
    out.resize(in.size());
    const float scale = 1.0f / (2 * radius + 1);
    for (int line = 0; line < side; ++line) {
        const auto at = [&](int i) {
            const int k = reflect(i, side);
            return horizontal ? in[static_cast<std::size_t>(line) * side + k] : in[static_cast<std::size_t>(k) * side + line];
        };
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i) sum += at(i);
        for (int i = 0; i < side; ++i) {
            const std::size_t target = horizontal ? static_cast<std::size_t>(line) * side + i : static_cast<std::size_t>(i) * side + line;
            out[target] = sum * scale;
            sum += at(i + radius + 1) - at(i - radius);
        }
    }
}

std::vector<float> blur(const std::vector<float>& values, int side, int radius)
{
    if (radius < 1 || side < 1) return values;
    std::vector<float> a = values, b;
    for (int pass = 0; pass < 4; ++pass) {
        boxBlurPass(a, b, side, radius, pass % 2 == 0);
        std::swap(a, b);
    }
    return a;
}

} // namespace detail

std::vector<glm::vec2> tiltField(const std::vector<std::uint8_t>& rgba, int side, const Params& params)
{
    if (side < 1 || rgba.size() < static_cast<std::size_t>(side) * side * 4) return {};
    const std::size_t count = static_cast<std::size_t>(side) * side;
    std::vector<float> luminance(count);
    for (std::size_t i = 0; i < count; ++i)
        luminance[i] = (0.299f * rgba[i * 4] + 0.587f * rgba[i * 4 + 1] + 0.114f * rgba[i * 4 + 2]) / 255.0f;
    const std::vector<float> fine = detail::blur(luminance, side, params.fineBlurRadius);
    const std::vector<float> wide = detail::blur(luminance, side, params.wideBlurRadius);
    const auto h = [&](int y, int x) {
        const std::size_t i = static_cast<std::size_t>(reflect(y, side)) * side + reflect(x, side);
        return fine[i] - wide[i];
    };
    const float scale = 0.125f * -params.strength;
    const int fadeWidth = params.edgeFadeWidth;
    std::vector<glm::vec2> tilt(count);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float gx = (2 * h(y, x + 1) + h(y - 1, x + 1) + h(y + 1, x + 1) - 2 * h(y, x - 1) - h(y - 1, x - 1) -
                              h(y + 1, x - 1)) * scale;
            const float gy = (2 * h(y + 1, x) + h(y + 1, x - 1) + h(y + 1, x + 1) - 2 * h(y - 1, x) - h(y - 1, x - 1) -
                              h(y - 1, x + 1)) * scale;
            float fade = 1.0f;
            if (fadeWidth > 0) {
                const float dc = static_cast<float>(std::min(x, side - 1 - x));
                const float dr = static_cast<float>(std::min(y, side - 1 - y));
                fade = smoothStep01(dc / fadeWidth) * smoothStep01(dr / fadeWidth);
            }
            tilt[static_cast<std::size_t>(y) * side + x] = glm::vec2(gx, gy) / std::sqrt(1.0f + gx * gx + gy * gy) * fade;
        }
    }
    return tilt;
}

std::vector<std::uint8_t> normalChain(const std::vector<std::uint8_t>& rgba, int sourceSide, int outputSide,
                                      const Params& params)
{
    const std::vector<glm::vec2> tilt = tiltField(rgba, sourceSide, params);
    if (tilt.empty() || outputSide < 1) return {};
    const int s = sourceSide, n = outputSide;
    const auto wrap = [s](int i) { return ((i % s) + s) % s; };
    const auto at = [&](int y, int x) { return tilt[static_cast<std::size_t>(wrap(y)) * s + wrap(x)]; };
    std::vector<glm::vec2> field(static_cast<std::size_t>(n) * n);
    for (int y = 0; y < n; ++y) {
        const float sy = (y + 0.5f) * s / n - 0.5f;
        const int y0 = static_cast<int>(std::floor(sy));
        const float fy = sy - y0;
        for (int x = 0; x < n; ++x) {
            const float sx = (x + 0.5f) * s / n - 0.5f;
            const int x0 = static_cast<int>(std::floor(sx));
            const float fx = sx - x0;
            const glm::vec2 top = at(y0, x0) * (1 - fx) + at(y0, x0 + 1) * fx;
            const glm::vec2 bottom = at(y0 + 1, x0) * (1 - fx) + at(y0 + 1, x0 + 1) * fx;
            field[static_cast<std::size_t>(y) * n + x] = top * (1 - fy) + bottom * fy;
        }
    }
    std::vector<std::uint8_t> chain;
    for (int side = n;; side = std::max(1, side / 2)) {
        for (const glm::vec2& t : field) chain.insert(chain.end(), {toByte(t.x), toByte(-t.y), 255, 255});
        if (side == 1) break;
        const int half = std::max(1, side / 2);
        std::vector<glm::vec2> next(static_cast<std::size_t>(half) * half);
        for (int y = 0; y < half; ++y) {
            for (int x = 0; x < half; ++x) {
                const auto src = [&](int yy, int xx) {
                    return field[static_cast<std::size_t>(std::min(yy, side - 1)) * side + std::min(xx, side - 1)];
                };
                next[static_cast<std::size_t>(y) * half + x] =
                    (src(2 * y, 2 * x) + src(2 * y, 2 * x + 1) + src(2 * y + 1, 2 * x) + src(2 * y + 1, 2 * x + 1)) * 0.25f;
            }
        }
        field = std::move(next);
    }
    return chain;
}

} // namespace KRTerrainDerivedRelief

#include "ai/KRAmbientAnchors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>

namespace {

constexpr std::uint64_t kAnchorCoverStream = 0xC0FE;
constexpr float kAnchorPi = 3.14159265358979f;

// A uniform draw in [0, 1) from one engine output.
float anchorUniform(std::mt19937_64& engine) { return std::generate_canonical<float, std::numeric_limits<float>::digits>(engine); }

std::int32_t anchorPoisson(std::mt19937_64& engine, double lambda)
{
    return std::poisson_distribution<std::int32_t>(lambda)(engine);
}

bool anyPlayerWithin(const std::vector<glm::vec2>& players, const glm::vec2& point, float reach)
{
    for (const glm::vec2& player : players) {
        const glm::vec2 d = player - point;
        if (std::sqrt(d.x * d.x + d.y * d.y) <= reach) return true;
    }
    return false;
}

// At least the floor, also for NaN.
template <typename T>
T atLeastOr(T value, T floor)
{
    return value >= floor ? value : floor;
}

} // namespace

// The sites of the region being seeded, bucketed by cells at least the spacing wide, so that the
// spacing test looks at the nine cells around a point instead of every site.
class KRAmbientAnchors::SpacingGrid {
public:
    explicit SpacingGrid(float spacing)
        : m_limitSq(spacing * spacing), m_cell(std::clamp(std::fabs(spacing), 0.5f, 1.0e6f))
    {
    }

    bool crowded(const std::vector<Anchor>& anchors, const glm::vec2& p) const
    {
        if (!(m_limitSq > 0.0f)) return false;
        const glm::ivec2 c = cellOf(p);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const auto found = m_cells.find(key({c.x + dx, c.y + dy}));
                if (found == m_cells.end()) continue;
                for (const std::int32_t index : found->second) {
                    const glm::vec2 d = anchors[static_cast<std::size_t>(index)].site - p;
                    if (d.x * d.x + d.y * d.y < m_limitSq) return true;
                }
            }
        }
        return false;
    }

    void add(std::int32_t index, const glm::vec2& p) { m_cells[key(cellOf(p))].push_back(index); }

private:
    glm::ivec2 cellOf(const glm::vec2& p) const
    {
        return {static_cast<int>(std::floor(p.x / m_cell)), static_cast<int>(std::floor(p.y / m_cell))};
    }
    static std::int64_t key(const glm::ivec2& c)
    {
        return (static_cast<std::int64_t>(c.x) << 32) ^ static_cast<std::uint32_t>(c.y);
    }

    float m_limitSq;
    float m_cell;
    std::unordered_map<std::int64_t, std::vector<std::int32_t>> m_cells;
};

std::int32_t KRAmbientAnchors::Anchor::aliveCount() const
{
    return static_cast<std::int32_t>(std::count(alive.begin(), alive.end(), true));
}

KRAmbientAnchors::KRAmbientAnchors(Params params, TileTest tileTest) : m_params(std::move(params)), m_tileTest(std::move(tileTest))
{
    m_params.regionSize = atLeastOr(m_params.regionSize, 8.0f);
    m_params.radius = atLeastOr(m_params.radius, 1.0f);
    m_params.meanHerdSize = atLeastOr(m_params.meanHerdSize, 1.0);
    const auto regionsAlong = [this](std::int32_t side) {
        return std::max(static_cast<std::int32_t>(std::ceil(static_cast<double>(side) / m_params.regionSize)), 1);
    };
    m_regionsX = regionsAlong(m_params.mapWidth);
    m_regionsY = regionsAlong(m_params.mapHeight);
    m_regions.resize(static_cast<std::size_t>(m_regionsX) * static_cast<std::size_t>(m_regionsY));
}

std::uint64_t KRAmbientAnchors::splitMix(std::uint64_t state)
{
    std::uint64_t z = state + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double KRAmbientAnchors::boundedLambda(double lambda, float w, float h)
{
    if (!(lambda > 0.0)) return 0.0;
    return std::min(lambda, static_cast<double>(w) * static_cast<double>(h));
}

double KRAmbientAnchors::density() const
{
    return m_params.countPerNeighbourhood / (kAnchorPi * m_params.radius * m_params.radius);
}

std::int32_t KRAmbientAnchors::awakeCount() const
{
    return static_cast<std::int32_t>(std::count_if(m_anchors.begin(), m_anchors.end(), [](const Anchor& a) { return a.awake; }));
}

std::int32_t KRAmbientAnchors::regionOf(const glm::vec2& tile) const
{
    const auto along = [this](float v, std::int32_t count) {
        const float cell = std::floor(v / m_params.regionSize);
        if (!(cell >= 0.0f)) return 0;
        return std::min(static_cast<std::int32_t>(std::min(cell, 1.0e9f)), count - 1);
    };
    return along(tile.x, m_regionsX) + along(tile.y, m_regionsY) * m_regionsX;
}

bool KRAmbientAnchors::nearRegion(std::int32_t region, const glm::vec2& tile, float margin) const
{
    const float x0 = m_params.regionSize * static_cast<float>(region % m_regionsX);
    const float y0 = m_params.regionSize * static_cast<float>(region / m_regionsX);
    return tile.x >= x0 - margin && tile.x <= x0 + m_params.regionSize + margin && tile.y >= y0 - margin &&
           tile.y <= y0 + m_params.regionSize + margin;
}

KRAmbientAnchors::Rect KRAmbientAnchors::rectOf(std::int32_t region) const
{
    Rect rect;
    rect.x0 = m_params.regionSize * static_cast<float>(region % m_regionsX);
    rect.y0 = m_params.regionSize * static_cast<float>(region / m_regionsX);
    rect.w = std::min(static_cast<float>(m_params.mapWidth) - rect.x0, m_params.regionSize);
    rect.h = std::min(static_cast<float>(m_params.mapHeight) - rect.y0, m_params.regionSize);
    return rect;
}

void KRAmbientAnchors::seedAll()
{
    for (std::int32_t region = 0; region < static_cast<std::int32_t>(m_regions.size()); ++region) {
        if (!m_regions[static_cast<std::size_t>(region)].seeded) seedRegion(region);
    }
}

void KRAmbientAnchors::seedRegion(std::int32_t region)
{
    m_regions[static_cast<std::size_t>(region)].seeded = true;
    const Rect rect = rectOf(region);
    if (rect.w <= 0.0f || rect.h <= 0.0f) return;
    if (m_params.coverShare > 0.0f && m_params.coverFinder) {
        seedRegionSeekingCover(region, rect);
        return;
    }
    seedPlain(region, rect);
}

void KRAmbientAnchors::seedPlain(std::int32_t region, const Rect& rect)
{
    std::mt19937_64 engine(splitMix(m_params.seed ^ splitMix(static_cast<std::uint64_t>(std::int64_t{region} + 1))));
    const double lambda = boundedLambda(density() * rect.w * rect.h / m_params.meanHerdSize, rect.w, rect.h);
    if (lambda <= 0.0) return;
    const std::int32_t candidates = anchorPoisson(engine, lambda);
    SpacingGrid spacing(m_params.minSpacing);
    for (std::int32_t i = 0; i < candidates; ++i) {
        const glm::vec2 p{rect.x0 + anchorUniform(engine) * rect.w, rect.y0 + anchorUniform(engine) * rect.h};
        const float quantile = anchorUniform(engine);
        if (!m_tileTest(p) || crowded(spacing, p)) continue;
        addAnchor(region, p, quantile, spacing);
    }
}

void KRAmbientAnchors::seedRegionSeekingCover(std::int32_t region, const Rect& rect)
{
    std::mt19937_64 engine(
        splitMix(m_params.seed ^ splitMix(static_cast<std::uint64_t>(std::int64_t{region} + 1)) ^ kAnchorCoverStream));
    const auto draw = [&] { return glm::vec2{rect.x0 + anchorUniform(engine) * rect.w, rect.y0 + anchorUniform(engine) * rect.h}; };
    int valid = 0;
    int covered = 0;
    for (int i = 0; i < kCoverSurveyPoints; ++i) {
        const glm::vec2 p = draw();
        if (!m_tileTest(p)) continue;
        ++valid;
        if (m_params.coverFinder(p)) ++covered;
    }
    if (valid == 0) return;
    const double expected = rect.w * rect.h * valid / static_cast<double>(kCoverSurveyPoints) * density() /
                            m_params.meanHerdSize;
    const double lambda = boundedLambda(std::isnan(expected) ? 0.0 : std::max(expected, 1e-9), rect.w, rect.h);
    if (lambda <= 0.0) return;
    const std::int32_t count = anchorPoisson(engine, lambda);
    SpacingGrid spacing(m_params.minSpacing);
    const auto place = [&](bool seekCover) -> std::optional<glm::vec2> {
        for (int attempt = 0; attempt < kPlacementAttempts; ++attempt) {
            glm::vec2 p = draw();
            if (seekCover) {
                const std::optional<glm::vec2> spot = m_params.coverFinder(p);
                if (!spot) continue;
                p = *spot;
            }
            if (m_tileTest(p) && !crowded(spacing, p)) return p;
        }
        return std::nullopt;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const float mode = anchorUniform(engine);
        const float quantile = anchorUniform(engine);
        const bool seekCover = mode < m_params.coverShare && covered > 0;
        std::optional<glm::vec2> p = place(seekCover);
        if (!p && seekCover) p = place(false);
        if (p) addAnchor(region, *p, quantile, spacing);
    }
}

bool KRAmbientAnchors::crowded(const SpacingGrid& spacing, const glm::vec2& tile) const
{
    return spacing.crowded(m_anchors, tile);
}

void KRAmbientAnchors::addAnchor(std::int32_t region, const glm::vec2& tile, float quantile, SpacingGrid& spacing)
{
    Anchor anchor;
    anchor.region = region;
    anchor.site = anchor.herdPos = tile;
    anchor.herdSize = m_params.herdSize ? std::max(m_params.herdSize(quantile), 1) : 1;
    anchor.alive.assign(static_cast<std::size_t>(anchor.herdSize), true);
    const auto index = static_cast<std::int32_t>(m_anchors.size());
    m_anchors.push_back(std::move(anchor));
    m_regions[static_cast<std::size_t>(region)].anchors.push_back(index);
    spacing.add(index, tile);
}

void KRAmbientAnchors::resetRegion(std::int32_t region)
{
    for (const std::int32_t index : m_regions[static_cast<std::size_t>(region)].anchors) {
        Anchor& anchor = m_anchors[static_cast<std::size_t>(index)];
        if (anchor.awake) continue;
        anchor.herdPos = anchor.site;
        std::fill(anchor.alive.begin(), anchor.alive.end(), true);
    }
}

KRAmbientAnchors::Plan KRAmbientAnchors::plan(double now, const std::vector<glm::vec2>& playerTiles,
                                              const HerdPosition& herdPosition, const HoldAwake& holdAwake)
{
    Plan result;
    sleepPass(now, playerTiles, herdPosition, holdAwake, result);
    regionPass(now, playerTiles, result);
    return result;
}

void KRAmbientAnchors::sleepPass(double now, const std::vector<glm::vec2>& playerTiles, const HerdPosition& herdPosition,
                                 const HoldAwake& holdAwake, Plan& result)
{
    const float near = m_params.radius + m_params.margin;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(m_anchors.size()); ++index) {
        Anchor& anchor = m_anchors[static_cast<std::size_t>(index)];
        if (!anchor.awake) continue;
        const std::optional<glm::vec2> at = herdPosition ? herdPosition(index) : std::nullopt;
        if (!at) {
            result.sleep.push_back(index);
            continue;
        }
        if (anyPlayerWithin(playerTiles, *at, near) || (holdAwake && holdAwake(index))) {
            anchor.outOfRangeSince = -1.0;
            continue;
        }
        if (anchor.outOfRangeSince < 0.0) anchor.outOfRangeSince = now;
        if (now - anchor.outOfRangeSince >= m_params.sleepDelay) result.sleep.push_back(index);
    }
}

void KRAmbientAnchors::regionPass(double now, const std::vector<glm::vec2>& playerTiles, Plan& result)
{
    const float near = m_params.radius + m_params.margin;
    const float scanReach = m_params.radius + m_params.regionSize;
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(m_regions.size()); ++r) {
        const auto playerNear = [&](float margin) {
            return std::any_of(playerTiles.begin(), playerTiles.end(),
                               [&](const glm::vec2& p) { return nearRegion(r, p, margin); });
        };
        const bool close = playerNear(near);
        const bool scan = playerNear(scanReach);
        Region& region = m_regions[static_cast<std::size_t>(r)];
        if (close) {
            region.lastVisit = now;
            if (!region.seeded) seedRegion(r);
        } else if (region.seeded && region.lastVisit >= 0.0 && now - region.lastVisit >= m_params.forgetDelay) {
            forgetIfIdle(region, now);
        }
        if (!scan || !region.seeded) continue;
        for (const std::int32_t index : region.anchors) {
            const Anchor& anchor = m_anchors[static_cast<std::size_t>(index)];
            if (!anchor.awake && anchor.aliveCount() > 0 && anyPlayerWithin(playerTiles, anchor.herdPos, m_params.radius)) {
                result.wake.push_back(index);
            }
        }
    }
}

void KRAmbientAnchors::forgetIfIdle(Region& region, double now)
{
    const bool anyAwake = std::any_of(region.anchors.begin(), region.anchors.end(),
                                      [this](std::int32_t i) { return m_anchors[static_cast<std::size_t>(i)].awake; });
    if (anyAwake) return;
    for (const std::int32_t index : region.anchors) {
        Anchor& anchor = m_anchors[static_cast<std::size_t>(index)];
        anchor.herdPos = anchor.site;
        std::fill(anchor.alive.begin(), anchor.alive.end(), true);
    }
    region.lastVisit = now;
}

void KRAmbientAnchors::markAwake(std::int32_t anchor)
{
    Anchor& a = m_anchors[static_cast<std::size_t>(anchor)];
    a.awake = true;
    a.outOfRangeSince = -1.0;
}

void KRAmbientAnchors::markAsleep(std::int32_t anchor, const glm::vec2& herdPos, const std::vector<bool>& alive)
{
    Anchor& a = m_anchors[static_cast<std::size_t>(anchor)];
    a.awake = false;
    a.outOfRangeSince = -1.0;
    a.herdPos = herdPos;
    if (static_cast<std::int32_t>(alive.size()) == a.herdSize) a.alive = alive;
    const glm::vec2 d = a.herdPos - a.site;
    if (std::sqrt(d.x * d.x + d.y * d.y) > m_params.regionSize) a.herdPos = a.site;
}

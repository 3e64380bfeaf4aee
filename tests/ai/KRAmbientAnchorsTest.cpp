// Ambient anchors: expected counts per region, edge regions cut by the map, seeding once whatever
// asks, cover seeking, hostile counts that still seed a bounded number, the wake and sleep plans
// with their delays, dead herds kept dead until their region is forgotten, and the same sites for
// a seed whatever path the players take.
#include "ai/KRAmbientAnchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

namespace anchortest {

using Anchors = KRAmbientAnchors;

Anchors::Params paramsOf(std::int32_t width, std::int32_t height, double count, std::uint64_t seed = 7)
{
    Anchors::Params p;
    p.mapWidth = width;
    p.mapHeight = height;
    p.countPerNeighbourhood = count;
    p.minSpacing = 0.0f;
    p.seed = seed;
    return p;
}

Anchors everywhere(Anchors::Params p)
{
    return Anchors(std::move(p), [](const glm::vec2&) { return true; });
}

// The owner's answer for an awake herd: it stands where it woke.
Anchors::HerdPosition standingWhereWoken(const Anchors& anchors)
{
    return [&anchors](std::int32_t i) -> std::optional<glm::vec2> { return anchors.anchors()[i].herdPos; };
}

// Wakes everything the plan lists, as the owner would.
Anchors::Plan planAndCarryOut(Anchors& anchors, double now, const std::vector<glm::vec2>& players)
{
    Anchors::Plan plan = anchors.plan(now, players, standingWhereWoken(anchors), {});
    for (const std::int32_t i : plan.sleep) anchors.markAsleep(i, anchors.anchors()[i].herdPos, anchors.anchors()[i].alive);
    for (const std::int32_t i : plan.wake) anchors.markAwake(i);
    return plan;
}

std::size_t countInRegion(const Anchors& anchors, std::int32_t region)
{
    return anchors.regions()[static_cast<std::size_t>(region)].anchors.size();
}

TEST(AmbientAnchors, ExpectedCountsPerRegion)
{
    // 10 per neighbourhood of radius 20: 10 / (pi 400) per tile, ~130.4 in a 128 x 128 region.
    const double lambda = 10.0 / (3.14159265 * 400.0) * 128.0 * 128.0;
    EXPECT_NEAR(lambda, 130.4, 0.1);
    struct Case {
        const char* what;
        std::int32_t width;
        std::int32_t column;   // the region column measured
        double expected;
    };
    const Case cases[] = {
        {"a whole region", 1024, 3, lambda},
        {"a region cut to 16 tiles wide by the map edge", 144, 1, lambda / 8.0},
    };
    for (const Case& c : cases) {
        double sum = 0.0;
        int samples = 0;
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            Anchors anchors = everywhere(paramsOf(c.width, 1024, 10.0, seed));
            anchors.seedAll();
            for (std::int32_t row = 0; row < anchors.regionsY(); ++row) {
                sum += static_cast<double>(countInRegion(anchors, c.column + row * anchors.regionsX()));
                ++samples;
            }
        }
        EXPECT_NEAR(sum / samples, c.expected, c.expected * 0.04) << c.what;
    }
}

TEST(AmbientAnchors, RegionsCoverTheMapWithEdgeRegionsCut)
{
    Anchors anchors = everywhere(paramsOf(1000, 1000, 10.0));
    EXPECT_EQ(anchors.regionsX(), 8);
    EXPECT_EQ(anchors.regionsY(), 8);
    anchors.seedAll();
    float farthest = 0.0f;
    for (const Anchors::Anchor& a : anchors.anchors()) {
        EXPECT_EQ(a.region, anchors.regionOf(a.site));
        if (a.region % 8 == 7) {
            EXPECT_GE(a.site.x, 896.0f);
            farthest = std::max(farthest, a.site.x);
        }
        EXPECT_LT(a.site.x, 1000.0f);
        EXPECT_LT(a.site.y, 1000.0f);
    }
    EXPECT_GT(farthest, 990.0f);   // the last column is 104 deep and filled
}

TEST(AmbientAnchors, ZeroCountSeedsNothingButMarksRegionsSeeded)
{
    Anchors anchors = everywhere(paramsOf(256, 256, 0.0));
    anchors.seedAll();
    EXPECT_TRUE(anchors.anchors().empty());
    for (const Anchors::Region& r : anchors.regions()) EXPECT_TRUE(r.seeded);
}

TEST(AmbientAnchors, RegionsAreSeededOnceWhateverAsks)
{
    Anchors anchors = everywhere(paramsOf(256, 256, 5.0));
    anchors.plan(0.0, {{10.0f, 10.0f}}, {}, {});
    ASSERT_TRUE(anchors.regions()[0].seeded);
    EXPECT_FALSE(anchors.regions()[3].seeded);
    const std::size_t first = countInRegion(anchors, 0);
    anchors.seedAll();
    const std::size_t all = anchors.anchors().size();
    EXPECT_EQ(countInRegion(anchors, 0), first);
    anchors.plan(1.0, {{200.0f, 200.0f}, {10.0f, 10.0f}}, {}, {});
    EXPECT_EQ(anchors.anchors().size(), all);
}

TEST(AmbientAnchors, SitesKeepTheirSpacingAndTheTileTest)
{
    Anchors::Params p = paramsOf(256, 256, 40.0);
    p.minSpacing = 3.0f;
    Anchors anchors(p, [](const glm::vec2& t) { return t.x < 100.0f; });
    anchors.seedAll();
    ASSERT_FALSE(anchors.anchors().empty());
    for (const Anchors::Anchor& a : anchors.anchors()) {
        EXPECT_LT(a.site.x, 100.0f);
        for (const std::int32_t j : anchors.regions()[a.region].anchors) {
            const Anchors::Anchor& b = anchors.anchors()[j];
            if (&a == &b) continue;
            const glm::vec2 d = a.site - b.site;
            EXPECT_GE(d.x * d.x + d.y * d.y, 9.0f);
        }
    }
}

TEST(AmbientAnchors, CoverSeekingPullsSitesIntoCover)
{
    const glm::vec2 bush{40.5f, 40.5f};
    Anchors::Params p = paramsOf(128, 128, 10.0);
    p.coverShare = 1.0f;
    p.coverFinder = [bush](const glm::vec2& t) -> std::optional<glm::vec2> {
        return t.x < 64.0f ? std::optional<glm::vec2>(bush) : std::nullopt;
    };
    p.minSpacing = 0.0f;
    Anchors anchors = everywhere(p);
    anchors.seedAll();
    ASSERT_FALSE(anchors.anchors().empty());
    for (const Anchors::Anchor& a : anchors.anchors()) EXPECT_EQ(a.site, bush);
}

TEST(AmbientAnchors, NoCoveredSurveyPointMeansNoAnchorSeeksCover)
{
    int asked = 0;
    Anchors::Params p = paramsOf(128, 128, 10.0);
    p.coverShare = 0.5f;
    p.coverFinder = [&asked](const glm::vec2&) -> std::optional<glm::vec2> {
        ++asked;
        return std::nullopt;
    };
    Anchors anchors = everywhere(p);
    anchors.seedAll();
    EXPECT_FALSE(anchors.anchors().empty());
    EXPECT_EQ(asked, Anchors::kCoverSurveyPoints);   // the survey only: no placement asked for cover
}

TEST(AmbientAnchors, HostileCountsSeedABoundedNumberAndEnd)
{
    struct Case {
        const char* what;
        double count;
        float coverShare;
        bool seeds;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"1e308", 1e308, 0.0f, true},         {"infinity", inf, 0.0f, true},
        {"NaN", nan, 0.0f, false},            {"negative", -50.0, 0.0f, false},
        {"infinity seeking cover", inf, 0.5f, true}, {"NaN seeking cover", nan, 0.5f, false},
        {"negative seeking cover", -50.0, 0.5f, true},   // the cover path's floor of 1e-9
    };
    for (const Case& c : cases) {
        Anchors::Params p = paramsOf(200, 100, c.count);
        p.coverShare = c.coverShare;
        if (c.coverShare > 0.0f) p.coverFinder = [](const glm::vec2& t) { return std::optional<glm::vec2>(t); };
        Anchors anchors = everywhere(p);
        anchors.seedAll();
        const std::size_t tiles = 200 * 100;
        EXPECT_LE(anchors.anchors().size(), tiles + tiles / 20) << c.what;   // a Poisson draw around the tile count
        if (c.seeds && c.count > 0.0) {
            EXPECT_GT(anchors.anchors().size(), tiles / 2) << c.what;
        } else if (!c.seeds) {
            EXPECT_TRUE(anchors.anchors().empty()) << c.what;
        }
    }
    EXPECT_EQ(Anchors::boundedLambda(inf, 128.0f, 16.0f), 2048.0);
    EXPECT_EQ(Anchors::boundedLambda(nan, 128.0f, 16.0f), 0.0);
    EXPECT_EQ(Anchors::boundedLambda(-1.0, 128.0f, 16.0f), 0.0);
    EXPECT_EQ(Anchors::boundedLambda(12.5, 128.0f, 16.0f), 12.5);
}

TEST(AmbientAnchors, HerdsWakeNearPlayersAndSleepAfterTheDelay)
{
    // A single site: the first candidate of region 0 crowds out every other.
    Anchors::Params one = paramsOf(256, 256, 0.0);
    one.countPerNeighbourhood = 1e308;
    one.minSpacing = 1e6f;
    Anchors lone(one, [](const glm::vec2& t) { return t.x < 128.0f && t.y < 128.0f; });
    lone.seedAll();
    ASSERT_EQ(lone.anchors().size(), 1u);
    const glm::vec2 site = lone.anchors()[0].site;
    const glm::vec2 away = site + glm::vec2(200.0f, 0.0f);
    const float near = one.radius + one.margin - 0.1f;   // just inside 28

    EXPECT_TRUE(planAndCarryOut(lone, 0.0, {away}).wake.empty());
    EXPECT_EQ(planAndCarryOut(lone, 0.25, {site + glm::vec2(one.radius - 0.1f, 0.0f)}).wake, std::vector<std::int32_t>{0});
    struct Step {
        double now;
        glm::vec2 player;
        bool awake;
    };
    const Step steps[] = {
        {10.0, site + glm::vec2(near, 0.0f), true},         // within radius + margin: held
        {100.0, site + glm::vec2(near, 0.0f), true},        // indefinitely
        {101.0, away, true},                                 // out of range since 101
        {103.9, away, true},                                 // 2.9 s
        {104.0, away, false},                                // 3 s: asleep
    };
    for (const Step& s : steps) {
        planAndCarryOut(lone, s.now, {s.player});
        EXPECT_EQ(lone.anchors()[0].awake, s.awake) << s.now;
    }
    // Held awake by its owner however far the players are.
    planAndCarryOut(lone, 105.0, {site});
    ASSERT_TRUE(lone.anchors()[0].awake);
    for (double now = 106.0; now < 120.0; now += 1.0) {
        const Anchors::Plan plan = lone.plan(now, {away}, standingWhereWoken(lone), [](std::int32_t) { return true; });
        EXPECT_TRUE(plan.sleep.empty());
    }
    // A herd whose creatures are gone sleeps at once.
    EXPECT_EQ(lone.plan(121.0, {site}, {}, {}).sleep, std::vector<std::int32_t>{0});
}

TEST(AmbientAnchors, DeadHerdsStayDeadUntilTheirRegionIsForgotten)
{
    Anchors::Params p = paramsOf(256, 256, 1e308);
    p.minSpacing = 1e6f;
    p.herdSize = [](float) { return 4; };
    p.meanHerdSize = 4.0;
    Anchors anchors(p, [](const glm::vec2& t) { return t.x < 128.0f && t.y < 128.0f; });
    anchors.seedAll();
    ASSERT_EQ(anchors.anchors().size(), 1u);
    const glm::vec2 site = anchors.anchors()[0].site;
    const glm::vec2 away{250.0f, 250.0f};
    planAndCarryOut(anchors, 0.0, {site});
    ASSERT_TRUE(anchors.anchors()[0].awake);
    anchors.markAsleep(0, site, {false, false, false, false});
    EXPECT_TRUE(anchors.plan(1.0, {site}, {}, {}).wake.empty());
    anchors.plan(2.0, {away}, {}, {});                        // left at 1.0 (the last close plan)
    EXPECT_TRUE(anchors.plan(500.0, {away}, {}, {}).wake.empty());
    EXPECT_EQ(anchors.anchors()[0].aliveCount(), 0);
    anchors.plan(601.0, {away}, {}, {});                      // 600 s unvisited: forgotten
    EXPECT_EQ(anchors.anchors()[0].aliveCount(), 4);
    EXPECT_EQ(anchors.plan(602.0, {site}, {}, {}).wake, std::vector<std::int32_t>{0});
}

TEST(AmbientAnchors, MarkAsleepKeepsAWanderedHerdWithinARegionOfItsSite)
{
    struct Case {
        float distance;
        bool backToSite;
    };
    for (const Case c : {Case{200.0f, true}, Case{128.0f, false}, Case{10.0f, false}}) {
        Anchors::Params p = paramsOf(512, 512, 1e308);
        p.minSpacing = 1e6f;
        Anchors anchors(p, [](const glm::vec2& t) { return t.x < 128.0f && t.y < 128.0f; });
        anchors.seedAll();
        ASSERT_EQ(anchors.anchors().size(), 1u);
        const glm::vec2 site = anchors.anchors()[0].site;
        anchors.markAwake(0);
        const glm::vec2 wandered = site + glm::vec2(c.distance, 0.0f);
        anchors.markAsleep(0, wandered, {true, true});   // wrong count: alive stays as it was
        EXPECT_EQ(anchors.anchors()[0].herdPos, c.backToSite ? site : wandered) << c.distance;
        EXPECT_EQ(anchors.anchors()[0].aliveCount(), 1);
    }
}

// Sites by region, as sorted lists: what a seed must reproduce.
std::map<std::int32_t, std::vector<std::pair<float, float>>> sitesByRegion(const Anchors& anchors)
{
    std::map<std::int32_t, std::vector<std::pair<float, float>>> sites;
    for (const Anchors::Anchor& a : anchors.anchors()) sites[a.region].emplace_back(a.site.x, a.site.y);
    for (auto& [region, list] : sites) std::sort(list.begin(), list.end());
    return sites;
}

TEST(AmbientAnchors, OneSeedGivesTheSameSitesWhateverPathThePlayersTake)
{
    Anchors::Params p = paramsOf(1024, 1024, 6.0, 0xFEEDull);
    p.minSpacing = 2.0f;
    p.herdSize = [](float u) { return 1 + static_cast<std::int32_t>(u * 4.0f); };
    p.meanHerdSize = 2.5;
    p.coverShare = 0.4f;
    p.coverFinder = [](const glm::vec2& t) -> std::optional<glm::vec2> {
        if (static_cast<int>(t.x) % 7 != 0) return std::nullopt;
        return glm::vec2(std::floor(t.x) + 0.5f, t.y);
    };
    const auto tileTest = [](const glm::vec2& t) { return static_cast<int>(t.y) % 5 != 0; };
    Anchors whole(p, tileTest);
    whole.seedAll();
    const auto expected = sitesByRegion(whole);
    for (unsigned walk = 1; walk <= 6; ++walk) {
        std::mt19937 random(walk);
        std::uniform_real_distribution<float> step(-60.0f, 60.0f);
        Anchors explored(p, tileTest);
        std::vector<glm::vec2> players{{random() % 1024, random() % 1024}, {random() % 1024, random() % 1024}};
        for (int frame = 0; frame < 200; ++frame) {
            for (glm::vec2& player : players) {
                player = glm::clamp(player + glm::vec2(step(random), step(random)), glm::vec2(0.0f), glm::vec2(1023.0f));
            }
            planAndCarryOut(explored, frame * 0.25, players);
        }
        explored.seedAll();
        EXPECT_EQ(sitesByRegion(explored), expected) << "walk " << walk;
    }
}

} // namespace anchortest

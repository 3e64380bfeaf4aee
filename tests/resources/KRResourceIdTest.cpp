#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"
#include "resources/GameTree.h"

namespace fs = std::filesystem;
using krtest::capturedLog;
using Scope = KRResourceId::Scope;
using Origin = KRResourceId::Origin;

namespace {

struct ParseCase {
    std::string text;
    Scope scope;
    std::string ns;
    std::string path;
    std::string log;   // a part of the expected log line, empty for none
};

TEST(KRResourceIdTest, ParsesEveryFormOfIdText) {
    const ParseCase cases[] = {
        {"base://maps/a.map", Scope::Base, "", "maps/a.map", ""},
        {"base://", Scope::Base, "", "", ""},
        {"bundle://abc/mods/m/x.car", Scope::Bundle, "abc", "mods/m/x.car", ""},
        {"bundle://x/", Scope::Bundle, "x", "", ""},
        {"bundle://x", Scope::Base, "", "", "Malformed bundle URI (no path after bundle ID): bundle://x"},
        {"mod://pack/models/a.car", Scope::Mod, "pack", "models/a.car", ""},
        {"mod://x/", Scope::Mod, "x", "", ""},
        {"mod://", Scope::Base, "", "", "Malformed mod URI (no path after namespace): mod://"},
        {"mod:///a", Scope::Mod, "", "a", ""},
        {"mod:\\\\x\\y", Scope::Mod, "x", "y", ""},
        {"bundle:\\\\id\\p", Scope::Bundle, "id", "p", ""},
        {"mods/x", Scope::Base, "", "mods/x", ""},
        {"mods/x/y/z", Scope::Mod, "x", "y/z", ""},
        {"BASE://a", Scope::Base, "", "BASE://a", ""},
        {"a\\b\\c", Scope::Base, "", "a/b/c", ""},
        {"/abs/file", Scope::Base, "", "/abs/file", ""},
        {"../up", Scope::Base, "", "../up", ""},
        {"", Scope::Base, "", "", ""},
    };
    for (const ParseCase& c : cases) {
        KRResourceId id;
        const std::string log = capturedLog([&] { id = KRResourceId::parse(c.text); });
        EXPECT_EQ(id.scope, c.scope) << c.text;
        EXPECT_EQ(id.ns, c.ns) << c.text;
        EXPECT_EQ(id.path, c.path) << c.text;
        if (c.log.empty())
            EXPECT_EQ(log, "") << c.text;
        else
            EXPECT_EQ(log, "[KRResourceId] " + c.log + "\n") << c.text;
    }
}

TEST(KRResourceIdTest, SerializesAndReadsBack) {
    const KRResourceId ids[] = {KRResourceId::fromBase("maps/a.map"), KRResourceId::fromMod("m", "a\\b.car"),
                                KRResourceId::fromBundle("00ab", "mods/m/x"), KRResourceId::fromMod("", "a")};
    const std::string texts[] = {"base://maps/a.map", "mod://m/a/b.car", "bundle://00ab/mods/m/x", "mod:///a"};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(ids[i].serialize(), texts[i]);
        EXPECT_EQ(KRResourceId::parse(texts[i]), ids[i]) << texts[i];
    }
    EXPECT_EQ(KRResourceId::fromBase("").serialize(), "");
    EXPECT_EQ(KRResourceId::fromMod("m", "").serialize(), "");
}

TEST(KRResourceIdTest, StaysInsideRefusesEveryWayOut) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},         {"a/./b", true},   {"a/.../b", true}, {"a/..x/b", true}, {"a//b", true},
        {"a/../b", false},  {"..\\x", false},  {"..", false},     {"x/..", false},   {"/a", false},
        {"\\a", false},     {"C:x", false},    {"a\\..\\..\\b", false},
    };
    for (const auto& [text, inside] : cases)
        EXPECT_EQ(KRResourceId::staysInside(text), inside) << text;
}

TEST(KRResourceIdTest, OrdersByScopeThenNamespaceThenPath) {
    std::vector<KRResourceId> ids = {KRResourceId::fromMod("a", "a"), KRResourceId::fromBundle("z", "z"),
                                     KRResourceId::fromBase("zz"), KRResourceId::fromMod("a", "\xff"),
                                     KRResourceId::fromMod("a", "ab"), KRResourceId::fromBundle("a", "b")};
    std::sort(ids.begin(), ids.end());
    const std::vector<std::string> expected = {"base://zz", "bundle://a/b", "bundle://z/z",
                                               "mod://a/a", "mod://a/ab", "mod://a/\xff"};
    std::vector<std::string> texts;
    for (const KRResourceId& id : ids)
        texts.push_back(id.serialize());
    EXPECT_EQ(texts, expected);
}

class KRResourceIdResolveTest : public testing::Test {
protected:
    krtest::GameTree tree;
    PathResolver resolver{tree.base.string() + "/"};
};

TEST_F(KRResourceIdResolveTest, NamesLocalFilesByTheirTree) {
    const fs::path baseFile = tree.write(tree.base, "maps/a.map");
    const fs::path modFile = tree.write(tree.mods, "pack/models/x.car");
    const fs::path bundleFile = tree.write(tree.userData, "bundle_content/00ff/mods/pack/y.wav");
    const fs::path userFile = tree.write(tree.userData, "maps/own.map");
    const fs::path outside = tree.write(tree.root(), "elsewhere/z.map");

    EXPECT_EQ(KRResourceId::fromAbsolutePath(baseFile, resolver, "").serialize(), "base://maps/a.map");
    EXPECT_EQ(KRResourceId::fromAbsolutePath(modFile, resolver, "").serialize(), "mod://pack/models/x.car");
    EXPECT_EQ(KRResourceId::fromAbsolutePath(modFile, resolver, "beef").serialize(),
              "bundle://beef/mods/pack/models/x.car");
    EXPECT_EQ(KRResourceId::fromAbsolutePath(bundleFile, resolver, "").serialize(), "bundle://00ff/mods/pack/y.wav");
    EXPECT_EQ(KRResourceId::fromAbsolutePath(userFile, resolver, "").serialize(), "base://maps/own.map");

    KRResourceId refused;
    const std::string log = capturedLog([&] { refused = KRResourceId::fromAbsolutePath(outside, resolver, ""); });
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(log, "[ResourceId] Not naming " + outside.string() +
                       " to other players: it is under neither the game, the mods nor a bundle\n");
}

TEST_F(KRResourceIdResolveTest, PortableAndLocalTextsForOtherPlayers) {
    const fs::path modFile = tree.write(tree.mods, "pack/a.car");
    EXPECT_EQ(KRResourceId::portableFor("maps/a.map", resolver), "maps/a.map");
    EXPECT_EQ(KRResourceId::portableFor("base://maps/a.map", resolver), "maps/a.map");
    EXPECT_EQ(KRResourceId::portableFor(modFile, resolver), "mod://pack/a.car");
    EXPECT_EQ(KRResourceId::portableFor("", resolver), "");
    std::string malformed;
    const std::string log = capturedLog([&] { malformed = KRResourceId::portableFor("bundle://x", resolver); });
    EXPECT_EQ(malformed, "bundle://x");
    EXPECT_THAT(log, testing::HasSubstr("Malformed bundle URI"));

    EXPECT_EQ(KRResourceId::localFor("mod://pack/a.car", resolver), modFile.string());
    for (const std::string hostile : {"/etc/passwd", "../../etc/passwd", "maps/../../x", "C:evil"}) {
        std::string local;
        const std::string refusal = capturedLog([&] { local = KRResourceId::localFor(hostile, resolver); });
        EXPECT_EQ(local, "") << hostile;
        EXPECT_EQ(refusal, "[ResourceId] Refusing " + hostile +
                               " from another machine: it is not a path inside the game\n");
    }
}

TEST_F(KRResourceIdResolveTest, RefusesIdsThatClimbOutWhateverTheirOrigin) {
    for (const KRResourceId& id : {KRResourceId::fromMod("..", "x"), KRResourceId::fromBundle("b", "a/../../x"),
                                   KRResourceId::fromBase("/etc/passwd")}) {
        for (Origin origin : {Origin::Local, Origin::Remote}) {
            std::string local;
            const std::string log = capturedLog([&] { local = id.resolve(resolver, origin); });
            EXPECT_EQ(local, "") << id.serialize();
            EXPECT_EQ(log, "[ResourceId] Refusing to resolve '" + id.ns + "/" + id.path +
                               "': the path climbs out of its directory\n");
        }
    }
}

TEST_F(KRResourceIdResolveTest, RemoteIdThroughALinkOutOfTheGameIsRefusedAndLoggedOnce) {
    const fs::path secret = tree.write(tree.root(), "secret/key.txt");
    fs::create_directories(tree.base / "maps");
    fs::create_symlink(secret, tree.base / "maps" / "link.txt");
    const KRResourceId id = KRResourceId::fromBase("maps/link.txt");

    std::string first, second;
    const std::string log = capturedLog([&] {
        first = id.resolve(resolver, Origin::Remote);
        second = id.resolve(resolver, Origin::Remote);
    });
    EXPECT_EQ(first, "");
    EXPECT_EQ(second, "");
    EXPECT_EQ(log, "[ResourceId] Refusing base://maps/link.txt from another machine: it leads out of the game's "
                   "folders, to " + (tree.base / "maps/link.txt").string() + " (a link inside them)\n");
    EXPECT_EQ(id.resolve(resolver, Origin::Local), (tree.base / "maps/link.txt").string());
}

TEST_F(KRResourceIdResolveTest, BundleFallsBackToTheReceiversInstalledMod) {
    const fs::path installed = tree.write(tree.mods, "pack/a.car");
    const fs::path unpacked = tree.write(tree.userData, "bundle_content/b1/mods/pack/b.car");
    EXPECT_EQ(KRResourceId::fromBundle("b1", "mods/pack/a.car").resolve(resolver, Origin::Remote), installed.string());
    EXPECT_EQ(KRResourceId::fromBundle("b1", "mods/pack/b.car").resolve(resolver, Origin::Remote), unpacked.string());
    EXPECT_EQ(KRResourceId::fromBundle("b1", "mods/pack/c.car").resolveChecked(resolver, Origin::Remote), std::nullopt);
}

TEST_F(KRResourceIdResolveTest, EmptyIdResolvesToTheBaseFolderAndDescribesItself) {
    EXPECT_TRUE(KRResourceId().resolveChecked(resolver, Origin::Remote).has_value());
    EXPECT_EQ(KRResourceId().describeMissing(resolver), "(unnamed resource)");
    EXPECT_EQ(KRResourceId::describeMissing("", resolver), "(unnamed resource)");
    EXPECT_EQ(KRResourceId::describeMissing("mod://m/x.car", resolver),
              "mod://m/x.car (" + (tree.mods / "m/x.car").string() + ")");
    capturedLog([&] { EXPECT_EQ(KRResourceId::describeMissing("mod://", resolver), "mod://"); });
}

} // namespace

#include "resources/PathResolver.h"
#include "resources/GameTree.h"

namespace fs = std::filesystem;

namespace {

class PathResolverTest : public testing::Test {
protected:
    krtest::GameTree tree;
};

TEST_F(PathResolverTest, MakesLocalPathsPortable) {
    const std::string trailing = tree.base.string() + "/";
    for (const std::string& baseText : {tree.base.string(), trailing}) {
        PathResolver resolver(baseText);
        const std::pair<fs::path, std::string> cases[] = {
            {tree.base / "maps/a.map", "maps/a.map"},
            {tree.base / "maps/../maps/./a.map", "maps/a.map"},
            {tree.mods / "m/x.car", "mods/m/x.car"},
            {tree.userData / "bundle_content/b/y", "bundle_content/b/y"},
            {tree.base, tree.base.string()},
            {tree.root() / "Other/z", (tree.root() / "Other/z").string()},
        };
        for (const auto& [local, portable] : cases)
            EXPECT_EQ(resolver.makePortable(local), portable) << local << " with base " << baseText;
    }
}

TEST_F(PathResolverTest, NamesALinkedFileByWhereItWasWrittenFirst) {
    const fs::path real = tree.write(tree.root(), "store/a.map");
    fs::create_directories(tree.base / "maps");
    fs::create_symlink(real, tree.base / "maps" / "link.map");
    fs::create_directory_symlink(tree.base, tree.root() / "game-link");
    PathResolver resolver(tree.base.string());
    EXPECT_EQ(resolver.makePortable(tree.base / "maps/link.map"), "maps/link.map");
    EXPECT_EQ(resolver.makePortable(tree.root() / "game-link/maps/x.map"), "maps/x.map");
}

TEST_F(PathResolverTest, RootElementsMatchWhole) {
    EXPECT_TRUE(PathResolver::startsWith("/a/b/c", "/a/b"));
    EXPECT_FALSE(PathResolver::startsWith("/a/bc", "/a/b"));
    EXPECT_FALSE(PathResolver::startsWith("/a/b", ""));
    EXPECT_EQ(PathResolver::stripPrefix("/a/b/c/d", "/a/b"), fs::path("c/d"));
    EXPECT_EQ(PathResolver::lexicalRoot("/a/b/"), "/a/b");
    EXPECT_EQ(PathResolver::lexicalRoot("/"), "/");
    EXPECT_EQ(PathResolver::lexicalRoot(""), "");
}

TEST_F(PathResolverTest, ResolvesPortablePathsThroughTheUserTreeOrTheBase) {
    PathResolver resolver(tree.base.string());
    fs::create_directories(tree.userData / "maps");
    tree.write(tree.base, "images/logo.png");
    const std::pair<std::string, fs::path> cases[] = {
        {"maps/new.map", tree.userData / "maps/new.map"},          // user maps folder exists
        {"images/logo.png", tree.base / "images/logo.png"},        // no user images folder
        {"Maps/x", tree.base / "Maps/x"},                          // the prefixes are case-sensitive
        {"mods\\m\\x", tree.base / "mods/m/x"},                    // no mods/m folder: base answer
        {"", tree.base / ""},
        {"/abs/elsewhere", "/abs/elsewhere"},
    };
    for (const auto& [portable, local] : cases)
        EXPECT_EQ(resolver.resolve(portable), local.string()) << portable;
    tree.write(tree.mods, "m/y");
    EXPECT_EQ(resolver.resolve("mods\\m\\x"), (tree.userData / "mods/m/x").string());
    EXPECT_EQ(resolver.modsPath(), tree.mods.string());
    EXPECT_EQ(resolver.bundleContentPath(), (tree.userData / "bundle_content").string());
}

} // namespace

// Stock menu art on throw-away game trees: case-insensitive lookups, the order of the searched
// folders and what takes part, the mods' own compass and wind gauge, and the text rows' fitting
// and opacity.
#include "GameTree.h"
#include "mods/core/ConfigSelectionOverride.h"
#include "platform/shell/KRStockMenuArt.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct StockArtTree : testing::Test {
    krtest::GameTree tree;

    // A content provider whose mod folder exists; returns that folder.
    fs::path provider(const std::string& id)
    {
        tree.addProvider(id, {{"modId", id}});
        fs::create_directories(tree.mods / id);
        return tree.mods / id;
    }
    KRStockMenuArt forSession(const std::string& selection, const fs::path& map,
                              const std::vector<ConfigSelectionUI>& selections = {})
    {
        tree.loadProviders();
        testing::internal::CaptureStdout();
        KRStockMenuArt art = KRStockMenuArt::forSession(selection, map, KRCanonicalContent::instance(), selections);
        log = testing::internal::GetCapturedStdout();
        return art;
    }
    std::string log;
};


TEST_F(StockArtTree, FindsMenuFilesIgnoringCaseAndOnlyRegularFiles)
{
    const fs::path lower = tree.root() / "lower";
    const fs::path exact = tree.root() / "exact";
    const fs::path withDirectory = tree.root() / "dir";
    tree.write(lower, "Menu/trophy_g.tga");
    tree.write(lower, "Menu/trophy.tga");
    tree.write(exact, "MENU/TROPHY_G.TGA");
    fs::create_directories(withDirectory / "MENU/TROPHY.TGA");
    struct Case {
        std::vector<fs::path> folders;
        std::string name;
        fs::path expected;
    };
    const Case cases[] = {
        {{lower}, "TROPHY_G.TGA", lower / "Menu/trophy_g.tga"},
        {{exact, lower}, "TROPHY_G.TGA", exact / "MENU/TROPHY_G.TGA"},
        {{withDirectory, lower}, "TROPHY.TGA", lower / "Menu/trophy.tga"},   // a directory of that name is passed over
        {{withDirectory}, "TROPHY.TGA", fs::path()},
        {{tree.root() / "missing", exact}, "MAPFRAME.TGA", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.string());
        EXPECT_EQ(KRStockMenuArt::find(c.folders, c.name), c.expected);
    }
}

TEST(KRStockMenuArt, AModFolderIsTheOneRightBelowAModsFolder)
{
    struct Case {
        fs::path path;
        fs::path expected;
    };
    const Case cases[] = {
        {"/games/mods/Islands/maps/AREA1.MAP", "/games/mods/Islands"},
        {"/games/MODS/Islands/AREA1.MAP", "/games/MODS/Islands"},
        {"/games/maps/AREA1.MAP", ""},
        {"AREA1.MAP", ""},
        {"/AREA1.MAP", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(KRStockMenuArt::modFolderOf(c.path), c.expected);
    }
}

TEST_F(StockArtTree, TheMapsModComesBeforeTheProvidersAndLendsItsModels)
{
    const fs::path stock = provider("stock");
    tree.write(stock, "MENU/TROPHY_G.TGA");
    tree.write(stock, "MENU/TROPHY.TGA");
    tree.write(stock, "COMPAS.3DF");   // a provider's own models are not used
    const fs::path islands = tree.mods / "Islands";
    tree.write(islands, "menu/Trophy.tga");
    tree.write(islands, "compas.3df");
    const fs::path map = tree.write(islands, "maps/AREA1.MAP");

    const KRStockMenuArt art = forSession("", map);
    EXPECT_EQ(art.awardCard, (stock / "MENU/TROPHY_G.TGA").string());
    EXPECT_EQ(art.roomPlaque, (islands / "menu/Trophy.tga").string());
    EXPECT_EQ(art.compass, (islands / "compas.3df").string());
    EXPECT_EQ(art.windGauge, "");
    EXPECT_EQ(art.mapFrame, "");
    EXPECT_EQ(log, "[StockArt] award card: " + art.awardCard + ", room plaque: " + art.roomPlaque +
                       ", map frame: (none), compass: " + art.compass + ", wind gauge: (config's)\n");
}

TEST_F(StockArtTree, AFolderReachedTwiceIsSearchedOnceAtItsFirstPlace)
{
    const fs::path stock = provider("stock");
    tree.write(stock, "MENU/MAPFRAME.TGA");
    const fs::path other = provider("other");
    tree.write(other, "MENU/MAPFRAME.TGA");
    const fs::path alias = tree.root() / "alias";
    fs::create_directory_symlink(other, alias);

    // The selected folder is the second provider under another spelling: it leads, and the
    // provider itself is not added again after the first.
    const KRStockMenuArt art = forSession(alias.string(), tree.root() / "AREA1.MAP");
    EXPECT_EQ(art.mapFrame, (alias / "MENU/MAPFRAME.TGA").string());
}

TEST_F(StockArtTree, ALegacyGameIdSelectsTheProvidersHoldingItsMaps)
{
    const fs::path first = provider("first");
    tree.write(first, "MENU/TROPHY_E.TGA");
    const fs::path second = provider("second");
    tree.write(second, "Maps/V2/AREA1.MAP");
    tree.write(second, "MENU/TROPHY_E.TGA");
    EXPECT_EQ(forSession("v2", "").roomCard, (second / "MENU/TROPHY_E.TGA").string());
    EXPECT_EQ(forSession("all", "").roomCard, (first / "MENU/TROPHY_E.TGA").string());
}

TEST_F(StockArtTree, AModNamingAMissingCompassLeavesItToTheNextFolder)
{
    const fs::path alpha = tree.mods / "Alpha";
    tree.write(alpha, "COMPAS.3DF");
    tree.write(alpha, "WIND.CAR");
    const fs::path islands = tree.mods / "Islands";
    tree.write(islands, "COMPAS.3DF");
    const fs::path map = tree.write(islands, "maps/AREA1.MAP");
    ConfigSelectionUI entry;
    entry.modFolder = "Alpha";
    entry.compass = (alpha / "missing.3df").string();

    const KRStockMenuArt art = forSession(alpha.string(), map, {entry});
    EXPECT_EQ(art.compass, (islands / "COMPAS.3DF").string());
    EXPECT_EQ(art.windGauge, (alpha / "WIND.CAR").string());   // the entry names no wind gauge
}


struct TextRows : testing::Test {
    ImGuiContext* context = ImGui::CreateContext();
    TextRows()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::NewFrame();
    }
    ~TextRows() override
    {
        ImGui::EndFrame();
        ImGui::DestroyContext(context);
    }
    // The horizontal extent of what a fresh draw list received.
    static float drawnWidth(const ImDrawList& list)
    {
        float low = FLT_MAX, high = -FLT_MAX;
        for (const ImDrawVert& v : list.VtxBuffer) {
            low = std::min(low, v.pos.x);
            high = std::max(high, v.pos.x);
        }
        return high - low;
    }
};


TEST_F(TextRows, ARowTwiceTooWideIsDrawnAtHalfSize)
{
    const std::vector<KRStockMenuArt::Row> rows{{{"Trophy of the ", false, 0}, {"Great Hunt", true, 0}}};
    float measured = 0.0f;
    for (const KRStockMenuArt::Segment& s : rows[0]) {
        measured += ImGui::GetFont()->CalcTextSizeA(22.0f, FLT_MAX, 0.0f, s.text.c_str()).x;
    }
    const float scale = 2.0f;   // base size 22
    ImDrawList fitting(ImGui::GetDrawListSharedData());
    fitting._ResetForNewFrame();
    fitting.PushClipRectFullScreen();
    fitting.PushTextureID(ImGui::GetIO().Fonts->TexID);
    KRStockMenuArt::drawRows(&fitting, ImVec2(0, 0), scale, 10000.0f, rows, 1.0f);
    ImDrawList squeezed(ImGui::GetDrawListSharedData());
    squeezed._ResetForNewFrame();
    squeezed.PushClipRectFullScreen();
    squeezed.PushTextureID(ImGui::GetIO().Fonts->TexID);
    KRStockMenuArt::drawRows(&squeezed, ImVec2(0, 0), scale, measured / 2.0f / scale + 28.0f, rows, 1.0f);
    ASSERT_GT(drawnWidth(fitting), 0.0f);
    EXPECT_NEAR(drawnWidth(squeezed) / drawnWidth(fitting), 0.5f, 0.03f);
}

TEST_F(TextRows, OpacityIsClampedAndColoursDefaultByHighlight)
{
    struct Case {
        float opacity;
        bool highlight;
        std::uint32_t color;
        ImU32 expected;   // 0: nothing drawn
    };
    const Case cases[] = {
        {1.5f, false, 0, IM_COL32(191, 191, 191, 255)},
        {1.0f, true, 0, IM_COL32(191, 191, 0, 255)},
        {0.5f, false, 0x0000FF, IM_COL32(255, 0, 0, 127)},
        {-1.0f, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        ImDrawList list(ImGui::GetDrawListSharedData());
        list._ResetForNewFrame();
        list.PushClipRectFullScreen();
        list.PushTextureID(ImGui::GetIO().Fonts->TexID);
        KRStockMenuArt::drawRows(&list, ImVec2(0, 0), 1.0f, 400.0f, {{{"Award", c.highlight, c.color}}}, c.opacity);
        if (c.expected == 0) {
            EXPECT_TRUE(list.VtxBuffer.empty());
        } else {
            ASSERT_FALSE(list.VtxBuffer.empty());
            EXPECT_EQ(list.VtxBuffer[0].col, c.expected);
        }
    }
    KRStockMenuArt::drawRows(nullptr, ImVec2(0, 0), 1.0f, 400.0f, {{{"Award", false, 0}}}, 1.0f);
}

} // namespace

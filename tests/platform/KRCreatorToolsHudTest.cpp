// The creator tools panels in a headless ImGui context, driven with synthetic mouse input: the
// creature picker's choices and what blocks them, and the swim tuner's capture, reset and save.
#include "FixtureHome.h"
#include "hud/KRPossessRoster.h"
#include "platform/KRPathUtilities.h"
#include "platform/shell/KRCreatorToolsHud.h"
#include "player/KRDinoPlayerAvatar.h"
#include "player/KRLocalPlayerController.h"
#include "support/TempDirectory.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <imgui_internal.h>

namespace {

ConfigSpawn spawnNamed(const std::string& name)
{
    ConfigSpawn spawn;
    spawn.name = name;
    return spawn;
}

class CreatorHud : public krtest::FixtureHome {
protected:
    void SetUp() override
    {
        FixtureHome::SetUp();
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(m_context); }

    KRCreatorToolsHud makeHud()
    {
        KRCreatorToolsHud::Dependencies deps;
        deps.roster = &roster;
        deps.localPlayer = [this] { return &player; };
        deps.becomeCreature = [this](int index) { chosen.push_back(index); };
        deps.backToHunter = [this] { ++backToHunterCalls; };
        deps.blockedReason = [this] { return blocked; };
        return KRCreatorToolsHud(std::move(deps));
    }
    void frame(KRCreatorToolsHud& hud)
    {
        ImGui::NewFrame();
        hud.render();
        ImGui::Render();
    }
    void click(KRCreatorToolsHud& hud, ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(hud);
        io.MouseDown[0] = true;
        frame(hud);
        io.MouseDown[0] = false;
        frame(hud);
    }
    void doubleClick(KRCreatorToolsHud& hud, ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        frame(hud);
        for (int press = 0; press < 2; ++press) {
            io.MouseDown[0] = true;
            frame(hud);
            io.MouseDown[0] = false;
            frame(hud);
        }
    }
    static ImGuiWindow* window(const char* name)
    {
        ImGuiWindow* found = ImGui::FindWindowByName(name);
        return found != nullptr && found->Active ? found : nullptr;
    }
    static ImGuiWindow* pickerList()
    {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            if (std::string(w->Name).find("possessList") != std::string::npos && w->Active) {
                return w;
            }
        }
        return nullptr;
    }
    // The centres of the items that take the mouse along a vertical line, from top to bottom.
    std::vector<std::pair<ImGuiID, ImVec2>> itemsAlong(KRCreatorToolsHud& hud, float x, float top, float bottom)
    {
        std::vector<std::pair<ImGuiID, ImVec2>> items;
        float first = top;
        ImGuiID current = 0;
        for (float y = top; y <= bottom; y += 2.0f) {
            ImGui::GetIO().MousePos = ImVec2(x, y);
            frame(hud);
            const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
            if (hovered != current) {
                if (current != 0) {
                    items.push_back({current, ImVec2(x, (first + y - 2.0f) / 2.0f)});
                }
                current = hovered;
                first = y;
            }
        }
        return items;
    }
    std::vector<ImVec2> listEntries(KRCreatorToolsHud& hud)
    {
        const ImGuiWindow* list = pickerList();
        EXPECT_NE(list, nullptr);
        std::vector<ImVec2> entries;
        if (list != nullptr) {
            const ImRect r = list->InnerRect;
            for (const auto& item : itemsAlong(hud, r.Min.x + 20.0f, r.Min.y, r.Max.y)) {
                entries.push_back(item.second);
            }
        }
        return entries;
    }
    // The row of the main button and "Cancel", found through "Cancel" (the main button may be disabled).
    ImVec2 mainButtonAt(KRCreatorToolsHud& hud)
    {
        ImGuiWindow* picker = window("Become a creature");
        EXPECT_NE(picker, nullptr);
        const ImGuiID cancel = picker->GetID("Cancel");
        const float right = picker->Pos.x + picker->Size.x - 30.0f;
        for (const auto& item : itemsAlong(hud, right, picker->Pos.y, picker->Pos.y + picker->Size.y)) {
            if (item.first == cancel) {
                return ImVec2(picker->Pos.x + 40.0f, item.second.y);
            }
        }
        ADD_FAILURE() << "no Cancel button";
        return ImVec2(0, 0);
    }

    ImGuiContext* m_context = nullptr;
    KRPossessRoster roster{{spawnNamed("Raptor"), spawnNamed("Stego"), spawnNamed("Trex")}, {}};
    KRLocalPlayerController player;
    KRDinoPlayerAvatar avatar;
    std::optional<std::string> blocked;
    std::vector<int> chosen;
    int backToHunterCalls = 0;
};


TEST_F(CreatorHud, TheMainButtonSaysWhyItCannotBePressed)
{
    KRCreatorToolsHud hud = makeHud();
    struct Case {
        std::optional<std::string> reason;
        int selected;
        std::string label;
        bool enabled;
    };
    const Case cases[] = {
        {"Leave fly mode first (L)", 1, "Leave fly mode first (L)", false},
        {std::nullopt, -1, "Select a creature", false},
        {std::nullopt, 3, "Select a creature", false},
        {std::nullopt, 2, "Become Trex", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        hud.openPicker(c.selected);
        const KRCreatorToolsHud::MainButton button = hud.mainButton(c.reason);
        EXPECT_EQ(button.label, c.label);
        EXPECT_EQ(button.enabled, c.enabled);
    }
}

TEST_F(CreatorHud, ABlockedReasonStopsTheButtonAndDoubleClicksButNotSelection)
{
    blocked = "Leave fly mode first (L)";
    KRCreatorToolsHud hud = makeHud();
    hud.openPicker(0);
    frame(hud);
    const std::vector<ImVec2> entries = listEntries(hud);
    ASSERT_EQ(entries.size(), 3u);

    click(hud, entries[2]);
    EXPECT_EQ(hud.selectedIndex(), 2);
    doubleClick(hud, entries[1]);
    EXPECT_EQ(hud.selectedIndex(), 1);
    click(hud, mainButtonAt(hud));
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(hud.pickerOpen());
}

TEST_F(CreatorHud, ClicksSelectAndDoubleClicksOrTheButtonChoose)
{
    KRCreatorToolsHud hud = makeHud();
    hud.openPicker(-1);
    frame(hud);
    const std::vector<ImVec2> entries = listEntries(hud);
    ASSERT_EQ(entries.size(), 3u);
    click(hud, entries[1]);
    EXPECT_EQ(hud.selectedIndex(), 1);
    EXPECT_TRUE(chosen.empty());
    click(hud, mainButtonAt(hud));
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_FALSE(hud.pickerOpen());

    hud.openPicker(-1);
    frame(hud);
    doubleClick(hud, listEntries(hud)[2]);
    EXPECT_EQ(chosen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(hud.pickerOpen());
}

TEST_F(CreatorHud, DrivingOffersTheWayBackToTheHunter)
{
    player.possessed = &avatar;
    KRCreatorToolsHud hud = makeHud();
    hud.openPicker(0);
    frame(hud);
    ImGuiWindow* picker = window("Become a creature");
    ASSERT_NE(picker, nullptr);
    const ImGuiID back = picker->GetID("Back to Hunter");
    for (const auto& item : itemsAlong(hud, picker->Pos.x + 40.0f, picker->Pos.y, picker->Pos.y + picker->Size.y)) {
        if (item.first == back) {
            click(hud, item.second);
            break;
        }
    }
    EXPECT_EQ(backToHunterCalls, 1);
    EXPECT_FALSE(hud.pickerOpen());
    EXPECT_TRUE(chosen.empty());
}

TEST_F(CreatorHud, TheTunerSavesTheRoundedOffsetAndRecapturesForAnotherCreature)
{
    player.possessed = &avatar;
    avatar.tuningName = "raptor";
    avatar.swimHeightOffset = 1.5f;
    KRCreatorToolsHud hud = makeHud();
    hud.toggleSwimTuner();
    frame(hud);
    frame(hud);   // an auto-resized window takes its size in its second frame
    EXPECT_EQ(hud.initialSwimOffset(), 1.5f);
    avatar.swimHeightOffset = 3.14159f;

    ImGuiWindow* tuner = window("Swim height offset");
    ASSERT_NE(tuner, nullptr);
    const ImGuiID save = tuner->GetID("Save");
    const ImGuiID reset = tuner->GetID("Reset");
    ImVec2 saveAt, resetAt;
    const float top = tuner->Pos.y;
    const float bottom = tuner->Pos.y + tuner->Size.y;
    for (float x = tuner->Pos.x + 10.0f; x < tuner->Pos.x + tuner->Size.x; x += 20.0f) {
        for (const auto& item : itemsAlong(hud, x, top, bottom)) {
            if (item.first == save) {
                saveAt = item.second;
            } else if (item.first == reset) {
                resetAt = item.second;
            }
        }
        if (saveAt.x != 0 && resetAt.x != 0) {
            break;
        }
    }
    ASSERT_NE(saveAt.x, 0.0f);
    click(hud, saveAt);
    const std::filesystem::path file = KRPathUtilities::getUserDataDirectory() / "swim_tuning.json";
    EXPECT_EQ(hud.statusMessage(), "Saved to " + file.string());
    EXPECT_EQ(nlohmann::json::parse(krtest::readFile(file))["raptor"]["swimHeightOffset"].get<double>(), 3.1);

    ASSERT_NE(resetAt.x, 0.0f);
    click(hud, resetAt);
    EXPECT_EQ(avatar.swimHeightOffset, 1.5f);

    avatar.tuningName = "stego";
    avatar.swimHeightOffset = -2.0f;
    frame(hud);
    EXPECT_EQ(hud.initialSwimOffset(), -2.0f);
    EXPECT_EQ(hud.statusMessage(), "");
}

TEST_F(CreatorHud, PanelsStayHiddenWithoutWhatTheyShow)
{
    KRPossessRoster empty{{}, {}};
    KRCreatorToolsHud::Dependencies deps;
    deps.roster = &empty;
    KRCreatorToolsHud hud(std::move(deps));
    hud.openPicker(0);
    hud.toggleSwimTuner();
    frame(hud);
    EXPECT_EQ(window("Become a creature"), nullptr);
    EXPECT_EQ(window("Swim height offset"), nullptr);
}

TEST(CreatorHudScaleLine, ShowsTheAuthoredScaleOnlyBeyondATenThousandth)
{
    struct Case {
        float scale, authored;
        std::string line;
    };
    const Case cases[] = {
        {1.5f, 1.0f, "scale 1.500 (authored at 1.000, x1.500 applied)"},
        {1.00005f, 1.0f, "scale 1.000"},
        {2.0f, 0.0f, "scale 2.000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRCreatorToolsHud::scaleLine(c.scale, c.authored), c.line);
    }
}

} // namespace

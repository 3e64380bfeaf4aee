#include "hud/KRPossessRoster.h"

#include <algorithm>
#include <cctype>

#include <imgui.h>

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

KRPossessRoster::KRPossessRoster(std::vector<ConfigSpawn> spawns, std::vector<SpawnGroup> groups)
    : m_spawns(std::move(spawns)), m_groups(std::move(groups))
{
}

bool KRPossessRoster::matches(const ConfigSpawn& spawn, const std::string& filter)
{
    const std::string wanted = lowered(filter);
    return wanted.empty() || lowered(displayName(spawn)).find(wanted) != std::string::npos ||
           lowered(spawn.modFolder).find(wanted) != std::string::npos;
}

std::string KRPossessRoster::groupTitle(const ConfigSpawn& spawn) const
{
    if (spawn.groups.empty()) {
        return "Creatures";
    }
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&](const SpawnGroup& g) { return g.name == spawn.groups.front(); });
    return group != m_groups.end() && !group->displayName.empty() ? group->displayName : spawn.groups.front();
}

void KRPossessRoster::draw(const char* filter, int selected, const IndexCallback& onSelect,
                           const IndexCallback& onActivate) const
{
    const bool appearing = ImGui::IsWindowAppearing();
    std::string shownTitle;
    bool any = false;
    for (int i = 0; i < static_cast<int>(m_spawns.size()); ++i) {
        const ConfigSpawn& spawn = m_spawns[static_cast<std::size_t>(i)];
        if (!matches(spawn, filter)) {
            continue;
        }
        const std::string title = groupTitle(spawn);
        if (!any || title != shownTitle) {
            ImGui::TextDisabled("%s", title.c_str());
            ImGui::Separator();
            shownTitle = title;
        }
        any = true;
        ImGui::PushID(i);
        const bool isSelected = i == selected;
        if (ImGui::Selectable(displayName(spawn).c_str(), isSelected, ImGuiSelectableFlags_AllowDoubleClick)) {
            const bool doubleClick = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            if (doubleClick && onActivate) {
                onActivate(i);
            } else if (!doubleClick && onSelect) {
                onSelect(i);
            }
        }
        if (isSelected && appearing) {
            ImGui::SetScrollHereY();
        }
        ImGui::PopID();
    }
    if (!any) {
        ImGui::TextDisabled("Nothing matches \"%s\"", filter);
    }
}

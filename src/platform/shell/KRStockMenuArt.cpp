#include "platform/shell/KRStockMenuArt.h"

#include "mods/core/ConfigSelectionOverride.h"
#include "resources/KRCanonicalContent.h"

#include <algorithm>
#include <cctype>
#include <iostream>

namespace fs = std::filesystem;

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool isRegularFile(const fs::path& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// Adds an existing folder unless the list already holds the same file-system object.
void addFolder(std::vector<fs::path>& folders, const fs::path& folder)
{
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        return;
    }
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) {
        std::error_code sameError;
        return fs::equivalent(f, folder, sameError);
    });
    if (!known) {
        folders.push_back(folder);
    }
}

// The selected folder, or the providers holding maps of the chosen legacy game.
void addSelectedFolders(std::vector<fs::path>& folders, const std::string& selection,
                        const KRCanonicalContent& content)
{
    if (selection == "v1" || selection == "v2") {
        for (const KRCanonicalContent::Provider& provider : content.providers()) {
            const fs::path maps = KRStockMenuArt::childIgnoringCase(provider.modDir(), "maps");
            std::error_code error;
            if (!maps.empty() && fs::is_directory(KRStockMenuArt::childIgnoringCase(maps, selection), error)) {
                addFolder(folders, provider.modDir());
            }
        }
    } else if (!selection.empty() && selection != "all" && selection != "selected") {
        addFolder(folders, selection);
    }
}

// The mod's own choice when its selection entry names one (even a missing file), else the
// folder's own file.
std::string modModel(const fs::path& folder, const ConfigSelectionUI* entry, const std::string& chosen,
                     const char* fileName)
{
    if (entry != nullptr && !chosen.empty()) {
        return isRegularFile(chosen) ? chosen : std::string();
    }
    const fs::path own = KRStockMenuArt::childIgnoringCase(folder, fileName);
    return isRegularFile(own) ? own.string() : std::string();
}

const char* orNone(const std::string& path, const char* none) { return path.empty() ? none : path.c_str(); }

ImU32 withAlpha(ImU32 rgb, int alpha) { return (rgb & 0x00FFFFFFu) | static_cast<ImU32>(alpha) << 24; }

ImFont* loadedFont(int index)
{
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return atlas->Fonts.Size > index ? atlas->Fonts[index] : ImGui::GetFont();
}

} // namespace

fs::path KRStockMenuArt::childIgnoringCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (fs::exists(folder / name, error)) {
        return folder / name;
    }
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (sameIgnoringCase(entry->path().filename().string(), name)) {
            return entry->path();
        }
    }
    return {};
}

fs::path KRStockMenuArt::find(const std::vector<fs::path>& folders, const std::string& name)
{
    for (const fs::path& folder : folders) {
        const fs::path menu = childIgnoringCase(folder, "MENU");
        if (menu.empty()) {
            continue;
        }
        const fs::path file = childIgnoringCase(menu, name);
        if (isRegularFile(file)) {
            return file;
        }
    }
    return {};
}

fs::path KRStockMenuArt::modFolderOf(const fs::path& path)
{
    for (fs::path current = path.parent_path();; current = current.parent_path()) {
        const fs::path parent = current.parent_path();
        if (parent.empty() || parent == current) {
            return {};
        }
        if (sameIgnoringCase(parent.filename().string(), "mods")) {
            return current;
        }
    }
}

KRStockMenuArt KRStockMenuArt::forSession(const std::string& selection, const fs::path& mapPath,
                                          const KRCanonicalContent& content,
                                          const std::vector<ConfigSelectionUI>& selections)
{
    std::vector<fs::path> folders;
    addSelectedFolders(folders, selection, content);
    addFolder(folders, modFolderOf(mapPath));
    KRStockMenuArt art;
    art.fillModModels(folders, content, selections);
    for (const KRCanonicalContent::Provider& provider : content.providers()) {
        addFolder(folders, provider.modDir());
    }
    art.awardCard = find(folders, "TROPHY_G.TGA").string();
    art.roomPlaque = find(folders, "TROPHY.TGA").string();
    art.mapFrame = find(folders, "MAPFRAME.TGA").string();
    art.roomCard = find(folders, "TROPHY_E.TGA").string();
    art.logChoice();
    return art;
}

void KRStockMenuArt::fillModModels(const std::vector<fs::path>& folders, const KRCanonicalContent& content,
                                   const std::vector<ConfigSelectionUI>& selections)
{
    for (const fs::path& folder : folders) {
        const std::string name = folder.filename().string();
        if (content.isProvider(name)) {
            continue;
        }
        const auto found = std::find_if(selections.begin(), selections.end(),
                                        [&](const ConfigSelectionUI& s) { return s.modFolder == name; });
        const ConfigSelectionUI* entry = found != selections.end() ? &*found : nullptr;
        if (compass.empty()) {
            compass = modModel(folder, entry, entry ? entry->compass : std::string(), "COMPAS.3DF");
        }
        if (windGauge.empty()) {
            windGauge = modModel(folder, entry, entry ? entry->windIndicator : std::string(), "WIND.CAR");
        }
    }
}

void KRStockMenuArt::logChoice() const
{
    std::cout << "[StockArt] award card: " << orNone(awardCard, "(none)") << ", room plaque: "
              << orNone(roomPlaque, "(none)") << ", map frame: " << orNone(mapFrame, "(none)")
              << ", compass: " << orNone(compass, "(config's)") << ", wind gauge: " << orNone(windGauge, "(config's)")
              << "\n";
}

void KRStockMenuArt::drawRows(ImDrawList* drawList, ImVec2 origin, float scale, float width,
                              const std::vector<Row>& rows, float opacity)
{
    if (drawList == nullptr || rows.empty()) {
        return;
    }
    ImFont* normal = loadedFont(3);
    ImFont* highlight = loadedFont(1);
    const int alpha = static_cast<int>(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    const float base = scale * 11.0f;
    const float available = (width - 28.0f) * scale;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        auto measure = [&](const Segment& s, float size) {
            return (s.highlight ? highlight : normal)->CalcTextSizeA(size, FLT_MAX, 0.0f, s.text.c_str()).x;
        };
        float total = 0.0f;
        for (const Segment& s : row) {
            total += measure(s, base);
        }
        const float size = total > available && total > 0.0f ? base * available / total : base;
        float x = origin.x + scale * 14.0f;
        const float y = origin.y + (static_cast<float>(i) * 16.0f + 18.0f) * scale;
        for (const Segment& s : row) {
            const ImU32 fallback = s.highlight ? IM_COL32(191, 191, 0, 0) : IM_COL32(191, 191, 191, 0);
            const ImU32 color = withAlpha(s.color != 0 ? s.color : fallback, alpha);
            drawList->AddText(s.highlight ? highlight : normal, size, ImVec2(x, y), color, s.text.c_str());
            x += measure(s, size);
        }
    }
}

// Which of the legacy menu art files (award card, trophy plaques, map frame, compass and wind
// gauge) a session uses: looked up case-insensitively in the "MENU" folders of the mods and
// content providers taking part, the selected folder first, then the map's mod, then every
// provider. Also draws short rows of styled text over that art.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

class KRCanonicalContent;
struct ConfigSelectionUI;

class KRStockMenuArt {
public:
    struct Segment {
        std::string text;
        bool highlight = false;
        std::uint32_t color = 0;   // packed RGB, red in the low byte; 0 for the default colour
    };
    using Row = std::vector<Segment>;

    std::string awardCard;   // TROPHY_G.TGA
    std::string roomPlaque;  // TROPHY.TGA
    std::string mapFrame;    // MAPFRAME.TGA
    std::string roomCard;    // TROPHY_E.TGA
    std::string compass;     // COMPAS.3DF; empty leaves the configuration's choice
    std::string windGauge;   // WIND.CAR; empty leaves the configuration's choice

    static KRStockMenuArt forSession(const std::string& selection, const std::filesystem::path& mapPath,
                                     const KRCanonicalContent& content,
                                     const std::vector<ConfigSelectionUI>& selections);
    // The first regular file of that name inside a "MENU" folder of one of the folders.
    static std::filesystem::path find(const std::vector<std::filesystem::path>& folders, const std::string& name);
    // The folder right below a "mods" folder that holds the path; empty outside any.
    static std::filesystem::path modFolderOf(const std::filesystem::path& path);
    // folder/name when it exists as written, else the first entry whose name matches ignoring case.
    static std::filesystem::path childIgnoringCase(const std::filesystem::path& folder, const std::string& name);

    // Rows of segments at origin, shrunk per row to fit width (unscaled units).
    static void drawRows(ImDrawList* drawList, ImVec2 origin, float scale, float width, const std::vector<Row>& rows,
                         float opacity);

private:
    void fillModModels(const std::vector<std::filesystem::path>& folders, const KRCanonicalContent& content,
                       const std::vector<ConfigSelectionUI>& selections);
    void logChoice() const;
};

// The areas of the source tree and the areas each may use, as the configure step writes them
// (build folder's areas.txt): "area <name>", "uses <area>...", "about <text>" per area and
// "tie <area> <area> <reason>" per allowed two-way tie.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class AreaDeclarations {
public:
    struct Area {
        std::string name;               // its folder below src/ ("world/core")
        std::vector<std::string> uses;  // the areas it may include, as declared
        std::string about;              // one line: what it is
    };
    struct Tie {
        std::string first, second, reason;
    };

    // The declarations of a file; none, with the reason in error, when it can't be read or a
    // line is not one of the four kinds.
    static std::optional<AreaDeclarations> read(const std::filesystem::path& file, std::string& error);

    const std::vector<Area>& areas() const { return m_areas; }
    const std::vector<Tie>& ties() const { return m_ties; }
    const Area* find(const std::string& name) const;
    // The deepest declared area whose folder holds the path ("world/core/KRGeometry.h" is in
    // world/core, "world/X.h" in world); empty when none does.
    std::string areaOf(const std::string& path) const;
    // Whether user declares used (an area always uses itself).
    bool declaresUse(const std::string& user, const std::string& used) const;
    // Every cycle of declared uses, as the areas along it, that isn't one allowed two-way tie.
    std::vector<std::vector<std::string>> undeclaredCycles() const;
    // The areas by layer, bottom first: an area sits one layer above the highest area it uses
    // (an allowed tie counts one way only).
    std::vector<std::vector<std::string>> layers() const;
    // The picture of the layers and the line of every area, as the README shows them.
    std::string picture() const;

private:
    bool tieAllowed(const std::string& a, const std::string& b) const;
    int indexOf(const std::string& name) const;

    std::vector<Area> m_areas;
    std::vector<Tie> m_ties;
};

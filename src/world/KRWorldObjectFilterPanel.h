// The debug window "World objects (F9)": hides or solos the world object models of the loaded
// map. Nothing is saved; a map reload restores the sidecar's hidden flags.
#pragma once
#include <functional>
#include <string>

class KRBoneSway;
class V2MapFile;
class V2MapRscFile;

class KRWorldObjectFilterPanel {
public:
    struct Dependencies {
        std::function<V2MapRscFile*()> resources;
        std::function<V2MapFile*()> map;
    };

    explicit KRWorldObjectFilterPanel(Dependencies dependencies);

    void render();

    // Every model hidden or shown.
    static void setAllHidden(V2MapRscFile& resources, bool hidden);
    // Hides every model but the one at the index, listed or not.
    static void solo(V2MapRscFile& resources, int index);
    // Up to three distinct part names joined by " / " (" ..." when the rig has more parts).
    static std::string partsLabel(const KRBoneSway* rig);

    bool plantsOnly = false;

private:
    void renderRows(V2MapRscFile& resources, float tileLength);

    Dependencies m_deps;
};

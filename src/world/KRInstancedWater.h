// The map's water surfaces, owned by the terrain renderer. So far this holds what the terrain
// asks of them: building them from a map (which yields the per-cell underwater state, three floats
// a cell, empty while no surface is built), the flow map image it is told to load, and the
// underwater fog colour texture the ground samples (absent while no surface is built).
#pragma once
#include <string>
#include <vector>

class KRRhiDevice;
class KRRhiTexture;
class V2MapFile;
class V2MapRscFile;

class KRInstancedWater {
public:
    explicit KRInstancedWater(KRRhiDevice& device);

    std::vector<float> build(const V2MapFile& map, const V2MapRscFile* resources);
    void loadFlowMapTexture(const std::string& path);

    const std::string& flowMapPath() const { return m_flowMapPath; }
    KRRhiTexture* underwaterFogColorTexture() const { return nullptr; }

private:
    KRRhiDevice& m_device;
    std::string m_flowMapPath;
};

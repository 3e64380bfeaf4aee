// The bending field of the map's tree trunks, held by the terrain renderer and bound to each map
// it draws together with that map's resource file.
#pragma once
#include <memory>

class V2MapFile;
class V2MapRscFile;

class KRTrunkFlexField {
public:
    void rebindMap(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);

    const V2MapFile* map() const { return m_map.get(); }

private:
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
};

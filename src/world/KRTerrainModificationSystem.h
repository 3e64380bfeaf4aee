// A game session's terrain modification overlay as the entry point hands it on: it is unbound from
// the map's resource file when the session ends and destroyed when the next session starts.
#pragma once
#include <memory>

class V2MapRscFile;

class KRTerrainModificationSystem {
public:
    virtual ~KRTerrainModificationSystem() = default;
    virtual void bindRscFile(std::shared_ptr<V2MapRscFile> resources) = 0;
};

// The creature test world's flat map on a null device, with the test model, for the creature
// benchmarks. While it lives the geometry and texture code draw on its device; when it goes it
// empties the creature caches and hands the devices back.
#pragma once
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/CreatureTestWorld.h"
#include "support/TempDirectory.h"

#include <memory>
#include <string>

class BenchCreatureMap {
public:
    BenchCreatureMap();
    ~BenchCreatureMap();
    BenchCreatureMap(const BenchCreatureMap&) = delete;
    BenchCreatureMap& operator=(const BenchCreatureMap&) = delete;

    krtest::TempDirectory folder;
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    krtest::CreatureTestWorld world;
    std::string modelFile;
    std::shared_ptr<V2CarFile> model;
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
};

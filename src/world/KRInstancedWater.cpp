#include "world/KRInstancedWater.h"

KRInstancedWater::KRInstancedWater(KRRhiDevice& device) : m_device(device) {}

std::vector<float> KRInstancedWater::build(const V2MapFile&, const V2MapRscFile*)
{
    return {};
}

void KRInstancedWater::loadFlowMapTexture(const std::string& path)
{
    m_flowMapPath = path;
}

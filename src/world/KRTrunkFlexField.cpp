#include "world/KRTrunkFlexField.h"

#include <utility>

void KRTrunkFlexField::rebindMap(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
{
    m_map = std::move(map);
    m_resources = std::move(resources);
}

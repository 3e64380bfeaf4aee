#include "main/KRSessionRecord.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "main/KRSkyView.h"
#include "platform/shell/KRScriptedRun.h"

KRSessionRecord::KRSessionRecord() = default;

KRSessionRecord::~KRSessionRecord() { tearDown(); }

void KRSessionRecord::tearDown()
{
    scriptedRun.reset();
    skyView.reset();
    map.reset();
    rsc.reset();
}

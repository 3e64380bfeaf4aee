#include "render/KRDisplayHDR.h"

KRDisplayHDRInfo KRDisplayHDR::queryPrimaryDisplay()
{
    KRDisplayHDRInfo info;
    info.displayName = "Primary display";
    info.summary = "SDR (no extended dynamic range on this platform), headroom 1.0";
    return info;
}

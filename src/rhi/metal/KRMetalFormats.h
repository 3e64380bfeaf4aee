// Translations from the render interface's formats and comparisons to Metal's, and the two small
// helpers every Metal class shares: error descriptions and the debug switch.
#pragma once
#include "rhi/KRRhiTypes.h"
#include "rhi/metal/KRMetalApi.h"

namespace krmetal {

// Invalid for None and unknown values; the three-channel formats are stored with four channels.
KRMtlPixelFormat pixelFormat(KRRhiFormat format);
bool isDepth(KRRhiFormat format);
bool hasStencil(KRMtlPixelFormat format);
// Bytes of one stored pixel or 4x4 block: 4 for RGB8, SRGB8 and Depth24Stencil8 (its depth plane),
// 16 for RGB32F, otherwise the format's own size.
int storedBytesPerUnit(KRRhiFormat format);
// Values outside 0..7 give less.
KRMtlCompareFunction compareFunction(KRRhiCompare compare);
// Unknown values give four floats.
KRMtlVertexFormat vertexFormat(KRRhiVertexFormat format);
// Values above 10 give one.
KRMtlBlendFactor blendFactor(KRRhiBlendFactor factor);
// Values outside 1..4 give add.
KRMtlBlendOperation blendOperation(KRRhiBlendOp operation);
// The error's description, or "unknown" when it has none.
std::string describe(const KRMtlError& error);
// KR_RHI_DEBUG is set (any value); read once.
bool debugRequested();

} // namespace krmetal

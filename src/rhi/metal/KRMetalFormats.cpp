#include "rhi/metal/KRMetalFormats.h"

#include <array>
#include <cstdlib>

namespace krmetal {

KRMtlPixelFormat pixelFormat(KRRhiFormat format)
{
    using P = KRMtlPixelFormat;
    static constexpr std::array<P, 23> table = {
        P::Invalid,       P::R8Unorm,       P::RG8Unorm,     P::RGBA8Unorm,         P::RGBA8Unorm,
        P::RGBA8Uint,     P::RGBA8Unorm_sRGB, P::RGBA8Unorm_sRGB, P::R16Float,       P::RG16Float,
        P::RGBA16Float,   P::R32Float,      P::RGBA32Float,  P::RGBA32Float,        P::Depth32Float,
        P::Depth32Float_Stencil8, P::Depth32Float, P::BC1_RGBA, P::BC1_RGBA_sRGB,   P::BC3_RGBA,
        P::BC3_RGBA_sRGB, P::BC4_RUnorm,    P::BC5_RGUnorm,
    };
    const auto index = static_cast<std::size_t>(format);
    return index < table.size() ? table[index] : P::Invalid;
}

bool isDepth(KRRhiFormat format)
{
    return KRRhiFormatIsDepth(format);
}

bool hasStencil(KRMtlPixelFormat format)
{
    return format == KRMtlPixelFormat::Depth32Float_Stencil8 || format == KRMtlPixelFormat::Stencil8;
}

int storedBytesPerUnit(KRRhiFormat format)
{
    switch (format) {
    case KRRhiFormat::RGB8:
    case KRRhiFormat::SRGB8:
    case KRRhiFormat::Depth24Stencil8: return 4;
    case KRRhiFormat::RGB32F: return 16;
    default: return KRRhiFormatBytesPerUnit(format);
    }
}

KRMtlCompareFunction compareFunction(KRRhiCompare compare)
{
    const auto value = static_cast<std::uint32_t>(compare);
    return value <= 7 ? static_cast<KRMtlCompareFunction>(value) : KRMtlCompareFunction::Less;
}

KRMtlVertexFormat vertexFormat(KRRhiVertexFormat format)
{
    using V = KRMtlVertexFormat;
    static constexpr std::array<V, 8> table = {V::Float, V::Float2, V::Float3, V::Float4, V::Int, V::UInt, V::UInt2, V::UChar4Normalized};
    const auto index = static_cast<std::size_t>(format);
    return index < table.size() ? table[index] : V::Float4;
}

KRMtlBlendFactor blendFactor(KRRhiBlendFactor factor)
{
    using B = KRMtlBlendFactor;
    static constexpr std::array<B, 11> table = {
        B::Zero, B::One, B::SourceColor, B::OneMinusSourceColor, B::DestinationColor, B::OneMinusDestinationColor,
        B::SourceAlpha, B::OneMinusSourceAlpha, B::DestinationAlpha, B::OneMinusDestinationAlpha, B::SourceAlphaSaturated,
    };
    const auto index = static_cast<std::size_t>(factor);
    return index < table.size() ? table[index] : B::One;
}

KRMtlBlendOperation blendOperation(KRRhiBlendOp operation)
{
    const auto value = static_cast<std::uint32_t>(operation);
    return value >= 1 && value <= 4 ? static_cast<KRMtlBlendOperation>(value) : KRMtlBlendOperation::Add;
}

std::string describe(const KRMtlError& error)
{
    return error.description.empty() ? "unknown" : error.description;
}

bool debugRequested()
{
    static const bool requested = std::getenv("KR_RHI_DEBUG") != nullptr;
    return requested;
}

} // namespace krmetal

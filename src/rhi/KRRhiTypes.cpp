#include "rhi/KRRhiTypes.h"

bool KRRhiFixedFunction::operator==(const KRRhiFixedFunction& other) const
{
    return depth.test == other.depth.test && depth.write == other.depth.write && depth.compare == other.depth.compare
        && blend == other.blend && srcColor == other.srcColor && dstColor == other.dstColor
        && srcAlpha == other.srcAlpha && dstAlpha == other.dstAlpha && colorOp == other.colorOp
        && alphaOp == other.alphaOp && writeMask == other.writeMask && cull == other.cull
        && frontCounterClockwise == other.frontCounterClockwise && fill == other.fill
        && depthBias == other.depthBias && slopeBias == other.slopeBias && clipDistances == other.clipDistances
        && alphaToCoverage == other.alphaToCoverage && lineWidth == other.lineWidth;
}

int KRRhiFormatBytesPerUnit(KRRhiFormat format)
{
    static constexpr std::array<int, 23> bytes{0, 1, 2, 3, 4, 4, 3, 4, 2, 4, 8, 4, 12, 16, 4, 4, 4, 8, 8, 16, 16, 8, 16};
    const auto index = static_cast<int>(format);
    return index >= 0 && index < static_cast<int>(bytes.size()) ? bytes[static_cast<std::size_t>(index)] : 0;
}

bool KRRhiFormatIsCompressed(KRRhiFormat format)
{
    return format >= KRRhiFormat::BC1 && format <= KRRhiFormat::BC5;
}

bool KRRhiFormatIsDepth(KRRhiFormat format)
{
    return format >= KRRhiFormat::Depth24 && format <= KRRhiFormat::Depth32F;
}

std::uint64_t KRRhiMipSizeBytes(KRRhiFormat format, int width, int height)
{
    const std::uint64_t w = static_cast<std::uint64_t>(width < 1 ? 1 : width);
    const std::uint64_t h = static_cast<std::uint64_t>(height < 1 ? 1 : height);
    const auto unit = static_cast<std::uint64_t>(KRRhiFormatBytesPerUnit(format));
    if (KRRhiFormatIsCompressed(format))
        return ((w + 3) / 4) * ((h + 3) / 4) * unit;
    return w * h * unit;
}

const std::array<float, 24>& KRRhiFullscreenQuadVertices()
{
    static constexpr std::array<float, 24> vertices{
        -1.0f, 1.0f, 0.0f, 1.0f,  -1.0f, -1.0f, 0.0f, 0.0f,  1.0f, -1.0f, 1.0f, 0.0f,
        -1.0f, 1.0f, 0.0f, 1.0f,  1.0f, -1.0f, 1.0f, 0.0f,   1.0f, 1.0f, 1.0f, 1.0f,
    };
    return vertices;
}

KRRhiVertexLayout KRRhiFullscreenQuadLayout()
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 1;
    layout.buffers[0] = {16, KRRhiPerVertex};
    layout.attributeCount = 2;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float2};
    layout.attributes[1] = {1, 0, 8, KRRhiVertexFormat::Float2};
    return layout;
}

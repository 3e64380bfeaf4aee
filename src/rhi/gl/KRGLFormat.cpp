#include "rhi/gl/KRGLFormat.h"

#include "rhi/gl/KRGL.h"

KRGLFormat KRGLFormatFor(KRRhiFormat format)
{
    switch (format) {
    case KRRhiFormat::R8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::RG8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::RGB8: return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::RGBA8UI: return {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::SRGB8: return {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::SRGB8A8: return {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
    case KRRhiFormat::R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT, false};
    case KRRhiFormat::RG16F: return {GL_RG16F, GL_RG, GL_HALF_FLOAT, false};
    case KRRhiFormat::RGBA16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false};
    case KRRhiFormat::R32F: return {GL_R32F, GL_RED, GL_FLOAT, false};
    case KRRhiFormat::RGB32F: return {GL_RGB32F, GL_RGB, GL_FLOAT, false};
    case KRRhiFormat::RGBA32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, false};
    case KRRhiFormat::Depth24: return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, false};
    case KRRhiFormat::Depth24Stencil8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false};
    case KRRhiFormat::Depth32F: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false};
    case KRRhiFormat::BC1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true};
    case KRRhiFormat::BC1SRGB: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, true};
    case KRRhiFormat::BC3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true};
    case KRRhiFormat::BC3SRGB: return {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, true};
    case KRRhiFormat::BC4: return {GL_COMPRESSED_RED_RGTC1, 0, 0, true};
    case KRRhiFormat::BC5: return {GL_COMPRESSED_RG_RGTC2, 0, 0, true};
    default: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
    }
}

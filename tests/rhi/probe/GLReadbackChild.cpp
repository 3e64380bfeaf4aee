// Run as a child process by the older-driver tests: on whatever OpenGL the environment leaves, reads
// known textures back through the OpenGL device and prints what the driver offers and what came back.
#include <cstdio>
#include <numeric>
#include <vector>

#include <epoxy/gl.h>

#include "GLTestContext.h"

namespace {

// Bytes that differ from texel to texel and from layer to layer.
std::vector<std::uint8_t> pattern(std::size_t bytes, int salt)
{
    std::vector<std::uint8_t> data(bytes);
    std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(salt * 50 + 1));
    return data;
}

KRRhiTextureDesc textureDesc(int kind, int width, int height, int layers, int mips)
{
    KRRhiTextureDesc desc;
    desc.kind = kind;
    desc.width = width;
    desc.height = height;
    desc.depth = layers;
    desc.mipLevels = mips;
    return desc;
}

void report(const char* what, KRRhiTexture& texture, int mip, int layer, const std::vector<std::uint8_t>& expected)
{
    std::vector<std::uint8_t> read(expected.size(), 0);
    const bool copied = texture.readbackRGBA8(mip, layer, read.data(), read.size());
    std::printf("%s: %s\n", what, !copied ? "refused" : read == expected ? "ok" : "wrong pixels");
}

// A 3 x 2 texture (rows of 12 bytes, which a 4-byte pack alignment would pad) with a 1 x 1 mip.
void readPlainTexture(KRRhiDevice& device)
{
    auto texture = device.createTexture(textureDesc(KRRhiTexture2D, 3, 2, 1, 2), "plain");
    const auto level0 = pattern(3 * 2 * 4, 0);
    const auto level1 = pattern(4, 1);
    texture->upload(0, 0, level0.data(), level0.size());
    texture->upload(1, 0, level1.data(), level1.size());
    report("2D level 0", *texture, 0, 0, level0);
    report("2D level 1", *texture, 1, 0, level1);
}

void readArrayLayers(KRRhiDevice& device)
{
    auto texture = device.createTexture(textureDesc(KRRhiTexture2DArray, 3, 2, 3, 1), "layers");
    std::vector<std::vector<std::uint8_t>> layers;
    for (int layer = 0; layer < 3; ++layer) {
        layers.push_back(pattern(3 * 2 * 4, layer + 2));
        texture->upload(0, layer, layers.back().data(), layers.back().size());
    }
    for (int layer = 0; layer < 3; ++layer) {
        const std::string what = "array layer " + std::to_string(layer);
        report(what.c_str(), *texture, 0, layer, layers[static_cast<std::size_t>(layer)]);
    }
}

} // namespace

int main()
{
    std::string whyNot;
    auto gl = krtest::GLTestContext::open(8, 8, whyNot);
    if (!gl) {
        std::printf("no device: %s\n", whyNot.c_str());
        return 2;
    }
    std::printf("version: %s\n", gl->device().caps().version.c_str());
    const bool subImageReads = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_get_texture_sub_image");
    std::printf("sub-image reads: %s\n", subImageReads ? "yes" : "no");
    std::fflush(stdout);
    readPlainTexture(gl->device());
    readArrayLayers(gl->device());
    return 0;
}

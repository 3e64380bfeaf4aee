// The billboard pictures of a map's world objects: each model drawn once, unlit, from its +Z
// side into a square texture of its own, with a mip chain whose alpha is scaled to keep the
// silhouette's coverage in the small levels; the texture goes to the model's far sprite.
// Main thread, between frames.
#pragma once
#include <string>

class KRRhiDevice;
class KRRhiTexture;
class V2MapRscFile;

class KRImpostorBaker {
public:
    // Bakes every model with a geometry, a far sprite and a live texture, with the programs
    // "impostor_bake.vs" and ".fs" of the shader folder (the loaded configuration's); how many
    // were baked. KR_DUMP_IMPOSTORS names a folder for each level 0 as "impostor_NN.png".
    static int bakeAll(KRRhiDevice& device, V2MapRscFile* resources, int size, const std::string& shaderFolder);
    // Writes levels 1 onward of a square RGBA8 texture whose level 0 is filled: alpha-weighted
    // means, their alpha scaled so the share of texels above half alpha stays that of level 0.
    static void buildAlphaWeightedMips(KRRhiTexture& texture, int size);
};

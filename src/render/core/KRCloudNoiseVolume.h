// The tiling 3D noise the generated clouds erode heaped cloud with: 64 voxels a side, two bytes a
// voxel (R a three-octave fractal of period 4 cells at its coarsest, G one fine octave of period
// 16), x fastest, then y, then z. Both channels tile seamlessly across the volume.
#pragma once
#include <cstdint>
#include <vector>

class KRCloudNoiseVolume {
public:
    static constexpr int kSide = 64;
    static constexpr std::size_t kBytes = static_cast<std::size_t>(kSide) * kSide * kSide * 2;

    // Resizes bytes to kBytes and fills them.
    static void bake(std::vector<std::uint8_t>& bytes);
    // Periodic value noise at (u, v, w) in 0..1 with `cells` cells per repeat, the lattice moved by
    // shift cells on each axis.
    static float periodicNoise(float u, float v, float w, int cells, std::uint32_t seed, const int shift[3]);
};

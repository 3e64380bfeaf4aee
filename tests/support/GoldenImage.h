// A rendered picture compared with a golden PNG kept in the source tree. A pixel matches when no
// channel differs by more than the tolerance; the picture matches when the share of matching
// pixels is at least the required one. With KR_UPDATE_GOLDEN=1 in the environment the picture
// becomes the golden image instead (the check then passes and says so).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace krtest {

// An 8-bit RGB image, top row first.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // Empty (width 0) when the file does not load.
    static RgbImage load(const std::filesystem::path& png);
    bool empty() const { return width == 0; }
    const std::uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    // The largest difference of any channel between the two pixels at (x, y).
    static int channelDifference(const RgbImage& a, const RgbImage& b, int x, int y);
};

struct GoldenComparison {
    bool matches = false;
    std::string message;   // what was compared, how far apart, where the diff image went
};

// Compares the PNG at actual with the golden image at golden. On a mismatch the diff image (each
// pixel's largest channel difference, times 16, in red over the golden image's grey) is written
// beside diffFolder's "<stem>-diff.png" with a copy of the actual picture, both named in the message.
GoldenComparison compareWithGolden(const std::filesystem::path& actual, const std::filesystem::path& golden,
                                   int tolerance, double requiredShare, const std::filesystem::path& diffFolder);

} // namespace krtest

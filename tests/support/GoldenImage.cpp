#include "support/GoldenImage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace krtest {

namespace {

bool updatingGolden()
{
    const char* value = std::getenv("KR_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// Red where the pictures differ (brighter the further apart), over the golden picture in grey.
std::vector<std::uint8_t> diffImage(const RgbImage& actual, const RgbImage& golden)
{
    std::vector<std::uint8_t> diff(golden.rgb.size());
    for (int y = 0; y < golden.height; ++y) {
        for (int x = 0; x < golden.width; ++x) {
            const std::uint8_t* g = golden.at(x, y);
            const int grey = (g[0] + g[1] + g[2]) / 12;
            const int off = std::min(255, RgbImage::channelDifference(actual, golden, x, y) * 16);
            std::uint8_t* d = diff.data() + (static_cast<std::size_t>(y) * golden.width + x) * 3;
            d[0] = static_cast<std::uint8_t>(std::max(grey, off));
            d[1] = d[2] = static_cast<std::uint8_t>(off > 0 ? 0 : grey);
        }
    }
    return diff;
}

} // namespace

RgbImage RgbImage::load(const std::filesystem::path& png)
{
    RgbImage image;
    int channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &image.width, &image.height, &channels, 3);
    if (pixels == nullptr) {
        image.width = image.height = 0;
        return image;
    }
    image.rgb.assign(pixels, pixels + static_cast<std::size_t>(image.width) * image.height * 3);
    stbi_image_free(pixels);
    return image;
}

int RgbImage::channelDifference(const RgbImage& a, const RgbImage& b, int x, int y)
{
    const std::uint8_t* p = a.at(x, y);
    const std::uint8_t* q = b.at(x, y);
    return std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
}

GoldenComparison compareWithGolden(const std::filesystem::path& actual, const std::filesystem::path& golden,
                                   int tolerance, double requiredShare, const std::filesystem::path& diffFolder)
{
    GoldenComparison result;
    std::error_code error;
    if (updatingGolden()) {
        std::filesystem::create_directories(golden.parent_path(), error);
        std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing, error);
        result.matches = !error;
        result.message = error ? "cannot write the golden image " + golden.string() + ": " + error.message()
                               : "KR_UPDATE_GOLDEN=1: wrote the golden image " + golden.string();
        return result;
    }
    const RgbImage picture = RgbImage::load(actual);
    const RgbImage reference = RgbImage::load(golden);
    if (picture.empty() || reference.empty()) {
        result.message = "cannot read " + (picture.empty() ? actual : golden).string() +
                         " (run the test with KR_UPDATE_GOLDEN=1 to make the golden image)";
        return result;
    }
    if (picture.width != reference.width || picture.height != reference.height) {
        result.message = "the picture is " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                         ", the golden image " + std::to_string(reference.width) + "x" + std::to_string(reference.height);
        return result;
    }
    std::size_t within = 0;
    int worst = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int off = RgbImage::channelDifference(picture, reference, x, y);
            within += off <= tolerance ? 1 : 0;
            worst = std::max(worst, off);
        }
    }
    const double share = static_cast<double>(within) / (static_cast<double>(picture.width) * picture.height);
    result.matches = share >= requiredShare;
    std::ostringstream message;
    message << 100.0 * share << " % of the pixels lie within " << tolerance << "/255 of " << golden.string()
            << " (at least " << 100.0 * requiredShare << " % needed); the largest difference is " << worst << "/255.";
    if (!result.matches) {
        std::filesystem::create_directories(diffFolder, error);
        const std::string stem = golden.stem().string();
        const std::filesystem::path diffPath = diffFolder / (stem + "-diff.png");
        const std::filesystem::path copyPath = diffFolder / (stem + "-actual.png");
        const std::vector<std::uint8_t> diff = diffImage(picture, reference);
        stbi_write_png(diffPath.c_str(), picture.width, picture.height, 3, diff.data(), picture.width * 3);
        std::filesystem::copy_file(actual, copyPath, std::filesystem::copy_options::overwrite_existing, error);
        message << "\nDifferences (red): " << diffPath.string() << "\nThis run's picture: " << copyPath.string()
                << "\nWhen the change is intended, remake the golden image with KR_UPDATE_GOLDEN=1.";
    }
    result.message = message.str();
    return result;
}

} // namespace krtest

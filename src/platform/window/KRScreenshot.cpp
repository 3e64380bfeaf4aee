#include "platform/window/KRScreenshot.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include <stb_image_write.h>

#include "platform/KRPathUtilities.h"
#include "rhi/KRRhiDevice.h"

std::string KRScreenshot::directory()
{
    const char* configured = std::getenv("KR_SCREENSHOT_DIR");
    if (configured != nullptr && configured[0] != '\0')
        return configured;
    return (KRPathUtilities::getUserDataDirectory() / "screenshots").string();
}

std::string KRScreenshot::write(KRRhiSwapchain& swapchain, std::int32_t width, std::int32_t height,
                                const std::string& folder)
{
    if (width <= 0 || height <= 0) {
        std::cout << "[Screenshot] no framebuffer" << std::endl;
        return "";
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height), 0);
    if (!swapchain.readFrame(width, height, bottomUp.data()))
        return "";
    std::vector<std::uint8_t> upright(bottomUp.size());
    for (std::int32_t row = 0; row < height; ++row)
        std::memcpy(upright.data() + rowBytes * row, bottomUp.data() + rowBytes * (height - 1 - row), rowBytes);

    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const long long milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
    char name[1024];
    std::snprintf(name, sizeof(name), "%s/shot_%lld.png", folder.c_str(), milliseconds);
    if (stbi_write_png(name, width, height, 4, upright.data(), static_cast<int>(rowBytes)) == 0) {
        std::cout << "[Screenshot] stbi_write_png refused " << name << std::endl;
        return "";
    }
    return name;
}

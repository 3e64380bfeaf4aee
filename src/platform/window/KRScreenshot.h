// Saves the frame about to be presented as a PNG file in the screenshot folder.
#pragma once
#include <cstdint>
#include <string>

class KRRhiSwapchain;

class KRScreenshot {
public:
    // "KR_SCREENSHOT_DIR" when set and not empty, else the user data folder's "screenshots".
    static std::string directory();
    // The path written, or empty when nothing was written (with a log line where the cause is ours).
    static std::string write(KRRhiSwapchain& swapchain, std::int32_t width, std::int32_t height,
                             const std::string& directory);
};

#include "render/KRGraphicsRequirement.h"

#include <algorithm>

namespace {

const char* const kSoftwareRenderers[] = {"GDI Generic", "llvmpipe", "softpipe", "SwiftShader"};

std::string adapterName(const KRRhiDriverReport& report)
{
    return report.renderer.empty() ? "unnamed adapter" : report.renderer;
}

std::string versionNumber(const KRRhiDriverReport& report)
{
    return std::to_string(report.major) + "." + std::to_string(report.minor);
}

std::string graphicsFound(const KRRhiDriverReport& report)
{
    if (report.major == 0) return "No OpenGL driver answered at all.\n\n";
    std::string text = "Graphics: " + adapterName(report);
    if (!report.vendor.empty()) text += " (" + report.vendor + ")";
    text += "\nSupports: OpenGL " + versionNumber(report);
    if (!report.version.empty()) text += "  [" + report.version + "]";
    return text + "\n\n";
}

std::string advice(const KRRhiDriverReport& report)
{
    if (report.major == 0 || KRGraphicsRequirement::isSoftwareRenderer(report))
        return "This computer is not using a graphics driver from its graphics chip's maker. Install the driver "
               "from Intel, AMD, NVIDIA or the computer's manufacturer, then start Tarvok again.\n\n";
    return "A newer driver from the graphics chip's maker sometimes adds what is missing. On a computer with two "
           "graphics chips, set Tarvok to run on the more powerful one.\n\n";
}

} // namespace

bool KRGraphicsRequirement::isSoftwareRenderer(const KRRhiDriverReport& report)
{
    return std::any_of(std::begin(kSoftwareRenderers), std::end(kSoftwareRenderers),
                       [&](const char* name) { return report.renderer.find(name) != std::string::npos; });
}

std::string KRGraphicsRequirement::describeDriver(const KRRhiDriverReport& report)
{
    if (report.major == 0) return "no OpenGL context at all";
    std::string text = "OpenGL " + versionNumber(report) + (report.core ? " (core profile): " : " (default context): ");
    text += adapterName(report);
    if (!report.vendor.empty()) text += ", " + report.vendor;
    if (!report.version.empty()) text += ", " + report.version;
    return text;
}

std::string KRGraphicsRequirement::unsupportedMessage(const KRRhiDriverReport& report,
                                                      const std::vector<std::string>& requirements,
                                                      const std::string& startupLogPath)
{
    std::string message = "Tarvok cannot start on this computer's graphics.\n\n" + graphicsFound(report);
    message += requirements.size() == 1 ? "Tarvok needs:\n" : "Tarvok needs one of:\n";
    for (const std::string& requirement : requirements) message += "    " + requirement + "\n";
    message += "\n" + advice(report);
    return message + "Details were written to:\n" + startupLogPath;
}

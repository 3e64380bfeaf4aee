#include "render/KRGraphicsRequirement.h"

std::string KRGraphicsRequirement::describeDriver(const KRRhiDriverReport& report)
{
    if (report.major == 0)
        return "no OpenGL context at all";
    std::string text = "OpenGL " + std::to_string(report.major) + "." + std::to_string(report.minor) +
                       (report.core ? " core" : " compatibility");
    if (!report.renderer.empty())
        text += " on " + report.renderer;
    if (!report.vendor.empty())
        text += " (" + report.vendor + ")";
    if (!report.version.empty())
        text += ", driver " + report.version;
    return text;
}

std::string KRGraphicsRequirement::unsupportedMessage(const KRRhiDriverReport& report,
                                                      const std::vector<std::string>& requirements,
                                                      const std::string& startupLogPath)
{
    std::string message = "Tarvok cannot start on this computer's graphics.\n\nIt needs:\n";
    for (const std::string& requirement : requirements)
        message += "  - " + requirement + "\n";
    message += "\nThis computer offers: " + describeDriver(report) + ".\n\n";
    message += "Updating the graphics driver may help. Details are in " + startupLogPath + ".";
    return message;
}

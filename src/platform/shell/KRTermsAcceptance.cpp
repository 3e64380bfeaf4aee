#include "platform/shell/KRTermsAcceptance.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "platform/KRInputFrame.h"
#include "platform/KRPathUtilities.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenFrame.h"
#include "platform/shell/LocalVideoManager.h"
#include "rhi/KRRhiDevice.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMaxFolders = 8;
constexpr const char* kSummary =
    "Tarvok is a game engine that plays the worlds, creatures and weapons of the legacy games from your own copy of "
    "their data files. You may play it, host and join sessions, and make and share mods.\n\n"
    "You may not use it to distribute game data you do not own, to cheat or harm other players, or to break the "
    "law. Mods and servers of other people are theirs; join them at your own risk.\n\n"
    "The program comes as it is, without warranty of any kind.";

KRTermsAcceptance::GateButtons g_buttons;

fs::path markerPath() { return KRPathUtilities::getUserDataDirectory() / "terms_accepted.json"; }

std::optional<std::string> readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

std::vector<fs::path> candidateFolders(const fs::path& installFolder)
{
    std::error_code error;
    fs::path folder = fs::absolute(installFolder, error);
    if (error)
        folder = installFolder;
    std::vector<fs::path> folders;
    while (!folder.empty() && static_cast<int>(folders.size()) < kMaxFolders) {
        folders.push_back(folder);
        if (folder.parent_path() == folder)
            break;
        folder = folder.parent_path();
    }
    folders.push_back(KRPathUtilities::getUserDataDirectory());
    return folders;
}

// First pass: the em dash becomes "-", other bytes above 127 a space, bold marks go.
std::string cleanBytes(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (text.compare(i, 3, "\xE2\x80\x94") == 0) {
            out += '-';
            i += 2;
        } else if (byte >= 128) {
            out += ' ';
        } else if (text.compare(i, 2, "**") == 0) {
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string cleanLine(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] == '#') {
        const std::size_t afterMarks = line.find_first_not_of('#', start);
        if (afterMarks != std::string::npos) {
            const std::size_t text = line.find_first_not_of(" \t", afterMarks);
            return text == std::string::npos ? "" : line.substr(text);
        }
    }
    if (line.size() > 2 && line.find_first_not_of('-') == std::string::npos)
        return "";
    return line;
}

std::string utcNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void drawTermsText(const std::optional<KRTermsAcceptance::TermsFile>& terms)
{
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextColored(ImVec4(0.9f, 0.84f, 0.72f, 1.0f), "%s", kSummary);
    if (terms) {
        ImGui::Spacing();
        ImGui::Separator();
        ImGui::Spacing();
        ImGui::TextColored(ImVec4(0.77f, 0.69f, 0.56f, 1.0f), "Full terms");
        ImGui::Spacing();
        std::istringstream lines(terms->text);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty())
                ImGui::Spacing();
            else
                ImGui::TextUnformatted(line.c_str());
        }
    } else {
        ImGui::Spacing();
        ImGui::TextColored(ImVec4(0.7f, 0.64f, 0.52f, 1.0f), "The complete terms are in TERMS.txt in the install folder,");
        ImGui::TextColored(ImVec4(0.7f, 0.64f, 0.52f, 1.0f), "and on the Tarvok terms page: https://tarvok.invalid/terms");
    }
    ImGui::PopTextWrapPos();
}

enum class Choice { None, Accept, Decline };

Choice drawGate(const std::optional<KRTermsAcceptance::TermsFile>& terms)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(display.x * 0.9f, 880.0f), std::min(display.y * 0.9f, 720.0f)));
    ImGui::SetNextWindowBgAlpha(0.96f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f, 24.0f));
    ImGui::Begin("##TermsGate", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetWindowFontScale(1.6f);
    ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.55f, 1.0f), "Tarvok");
    ImGui::SetWindowFontScale(1.15f);
    ImGui::TextColored(ImVec4(0.77f, 0.69f, 0.56f, 1.0f), "Terms of Use");
    ImGui::SetWindowFontScale(1.0f);
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    const float textHeight = std::max(0.0f, ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeight() * 2.4f);
    ImGui::BeginChild("##TermsText", ImVec2(0.0f, textHeight), true, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    drawTermsText(terms);
    ImGui::EndChild();
    ImGui::Spacing();
    Choice choice = Choice::None;
    if (ImGui::Button("I Accept", ImVec2(220.0f, 40.0f)))
        choice = Choice::Accept;
    const ImVec2 acceptMin = ImGui::GetItemRectMin();
    const ImVec2 acceptMax = ImGui::GetItemRectMax();
    g_buttons = {acceptMin.x, acceptMin.y, acceptMax.x, acceptMax.y};
    ImGui::SameLine();
    if (ImGui::Button("Decline and Quit", ImVec2(220.0f, 40.0f)))
        choice = Choice::Decline;
    ImGui::SameLine();
    ImGui::TextColored(ImVec4(0.6f, 0.55f, 0.45f, 1.0f), "  Accepting is required to play.");
    ImGui::End();
    ImGui::PopStyleVar();
    return choice;
}

} // namespace

bool KRTermsAcceptance::needsAcceptance()
{
    const fs::path path = markerPath();
    std::error_code error;
    if (!fs::exists(path, error) || error)
        return true;
    std::ifstream in(path);
    if (!in)
        return true;
    nlohmann::json marker;
    try {
        marker = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& problem) {
        std::cerr << "[Terms] Could not read " << path << " (" << problem.what() << "); asking again" << std::endl;
        return true;
    }
    const auto version = marker.is_object() ? marker.find("version") : marker.end();
    return !(marker.is_object() && version != marker.end() && version->is_string() &&
             version->get<std::string>() == kTermsVersion);
}

std::optional<KRTermsAcceptance::TermsFile> KRTermsAcceptance::findTermsFile(const fs::path& installFolder)
{
    const std::vector<fs::path> folders = candidateFolders(installFolder);
    for (const fs::path& folder : folders) {
        for (const char* name : {"TERMS.txt", "TERMS.md"}) {
            const fs::path path = folder / name;
            std::error_code error;
            if (!fs::exists(path, error))
                continue;
            const std::optional<std::string> text = readWhole(path);
            if (!text || text->empty())
                continue;
            std::cout << "[Terms] Loaded terms from " << path.string() << std::endl;
            return TermsFile{path, cleanText(*text)};
        }
    }
    std::cout << "[Terms] TERMS.txt not found near " << installFolder.string() << " (searched " << folders.size()
              << " locations); showing the built-in summary" << std::endl;
    return std::nullopt;
}

std::string KRTermsAcceptance::cleanText(const std::string& text)
{
    std::istringstream lines(cleanBytes(text));
    std::string out;
    for (std::string line; std::getline(lines, line);)
        out += cleanLine(line) + "\n";
    return out;
}

bool KRTermsAcceptance::writeMarker()
{
    std::error_code ignored;
    fs::create_directories(KRPathUtilities::getUserDataDirectory(), ignored);
    const fs::path path = markerPath();
    std::ofstream out(path, std::ios::trunc);
    if (!out) {
        std::cerr << "[Terms] Could not write " << path << "; acceptance will be requested again next launch" << std::endl;
        return false;
    }
    const nlohmann::json marker = {{"acceptedAt", utcNow()}, {"version", kTermsVersion}};
    out << marker.dump(2) << "\n";
    return true;
}

const KRTermsAcceptance::GateButtons& KRTermsAcceptance::lastGateButtons() { return g_buttons; }

bool KRTermsAcceptance::presentGate(LocalVideoManager& video, const fs::path& installFolder, KRRhiDevice& device,
                                    KRRhiImGui& imgui)
{
    const std::optional<TermsFile> terms = findTermsFile(installFolder);
    Choice choice = Choice::None;
    while (choice == Choice::None) {
        video.window->pump();
        if (video.window->closeRequested()) {
            choice = Choice::Decline;
            break;
        }
        const KRPlatformWindow::Size framebuffer = video.window->framebufferSize();
        if (framebuffer.width < 1 || framebuffer.height <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        krBeginScreenFrame(device, 0.06f, 0.05f, 0.04f, 1.0f);
        imgui.newFrame();
        ImGui::NewFrame();
        choice = drawGate(terms);
        ImGui::Render();
        imgui.render(ImGui::GetDrawData());
        video.swapBuffers();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    if (choice == Choice::Decline) {
        std::cout << "[Terms] Player declined the terms; shutting down" << std::endl;
        return false;
    }
    std::cout << "[Terms] Player accepted terms version " << kTermsVersion << std::endl;
    writeMarker();
    return true;
}

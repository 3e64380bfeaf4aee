// The terms-of-use gate: decides whether the terms must be shown, shows them in an ImGui window of
// their own until the player accepts or declines, and records an acceptance in a marker file.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

class LocalVideoManager;
class KRRhiDevice;
class KRRhiImGui;

namespace KRTermsAcceptance {

inline constexpr const char* kTermsVersion = "2026-09-10";

// The terms text file found near the install folder or in the user data folder.
struct TermsFile {
    std::filesystem::path path;
    std::string text; // cleaned
};

// Where the gate's buttons were drawn in the last frame (screen units), for the frame loop's callers.
struct GateButtons {
    float acceptMinX = 0, acceptMinY = 0, acceptMaxX = 0, acceptMaxY = 0;
};

bool needsAcceptance();
// Blocks in its own frame loop; true when the player accepted, false on decline or close.
bool presentGate(LocalVideoManager& video, const std::filesystem::path& installFolder, KRRhiDevice& device,
                 KRRhiImGui& imgui);

// The first non-empty "TERMS.txt" or "TERMS.md" from the install folder up (eight folders at most),
// then in the user data folder.
std::optional<TermsFile> findTermsFile(const std::filesystem::path& installFolder);
// Plain text from the light Markdown of the terms file.
std::string cleanText(const std::string& text);
// Writes the marker of the current version; false (with a line on standard error) when it cannot.
bool writeMarker();
const GateButtons& lastGateButtons();

} // namespace KRTermsAcceptance

// What the map editor's windows share: their colours, window flags and placement, section titles,
// grey hints, item tooltips and tinted buttons.
#pragma once
#include <imgui.h>

namespace editor_style {

inline const ImVec4 kGrey{0.6f, 0.6f, 0.6f, 1.0f};          // hints
inline const ImVec4 kDimGrey{0.5f, 0.5f, 0.5f, 1.0f};       // absent data
inline const ImVec4 kWarningYellow{0.8f, 0.8f, 0.3f, 1.0f};
inline const ImVec4 kErrorRed{0.8f, 0.4f, 0.4f, 1.0f};
inline const ImVec4 kOrange{1.0f, 0.5f, 0.0f, 1.0f};

inline constexpr ImGuiWindowFlags kEditFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing;
// In fly mode the windows are see-through and take no input.
inline constexpr ImGuiWindowFlags kFlyFlags = kEditFlags | ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs;
inline constexpr ImGuiWindowFlags kDialogFlags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize;

// Window flags by mode; fly mode also makes the next window's background translucent.
ImGuiWindowFlags generalWindowFlags(bool editing);
// Position and size of the next window on first use (pivot at the top left, height 0 fits the content).
void placeNextWindow(float x, float y, float width);
// The tool windows' place: right of the screen under the "Tools" window.
void placeToolWindow();
// The next window centred on the display each time it appears.
void centreNextWindow();

void section(const char* title);
void hint(const char* text);
void absent(const char* text);
// The tooltip of the last item while it is hovered.
void tooltip(const char* text);
// A button in the given colour while tinted; true when pressed.
bool tintedButton(const char* label, bool tinted, const ImVec4& tint, const ImVec2& size = ImVec2(0.0f, 0.0f));

} // namespace editor_style

// The colours of the lobby screen and the host's lobby indicator over the menu.
#pragma once
#include <imgui.h>

namespace KRLobbyColours {

inline const ImVec4 title(1.0f, 0.85f, 0.55f, 1.0f);
inline const ImVec4 plain(0.77f, 0.69f, 0.56f, 1.0f);
inline const ImVec4 name(0.86f, 0.77f, 0.61f, 1.0f);
inline const ImVec4 hint(0.60f, 0.55f, 0.45f, 1.0f);
inline const ImVec4 code(1.0f, 0.85f, 0.40f, 1.0f);

} // namespace KRLobbyColours

// Reaching outside the game's own interface: revealing a folder in the file manager, reporting
// an error to the player (a line on standard output; no window on this platform) and reporting
// a shader that failed.
#pragma once
#include <filesystem>
#include <string>

class KRSystemDialog {
public:
    // Makes the folder if missing and opens it with the opener program (found on PATH), given
    // the path as its one argument; true when the opener exited with status 0.
    static bool revealInFileManager(const std::filesystem::path& folder, const std::string& opener = "xdg-open");

    // Writes "[title] message" as one line on standard output.
    static void showErrorDialog(const std::string& title, const std::string& message);

    // Records a failed shader in the startup log and on standard output, and tells the player
    // once per process what it means.
    static void reportShaderFailure(const std::string& shaderName, const std::string& details);
};

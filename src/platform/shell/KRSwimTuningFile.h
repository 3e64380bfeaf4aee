// swim_tuning.json in the user data folder: per creature tuning name, the swim height offset
// authors settled on in the creator tools. Saving rewrites the file through a temporary file, so
// an interrupted save leaves the previous file whole; an old file that is no JSON object is copied
// beside as a backup first (no save without that copy).
#pragma once
#include <filesystem>
#include <string>

class KRSwimTuningFile {
public:
    static constexpr const char* kFileName = "swim_tuning.json";
    static constexpr const char* kBackupSuffix = ".bak";

    struct SaveResult {
        bool saved = false;
        std::string status;   // "Saved to <path>" or "Could not write <path>"
    };

    explicit KRSwimTuningFile(std::filesystem::path path);
    // The file in the user data folder.
    static KRSwimTuningFile inUserData();

    // round-half-away(value x 10) / 10, in double precision.
    static double roundedOffset(float value);

    // Sets "swimHeightOffset" of the tuning name's entry to the rounded value, keeping every other
    // name and key. Succeeds only when every write, the close and the rename succeeded.
    SaveResult save(const std::string& tuningName, float offset) const;
    const std::filesystem::path& path() const { return m_path; }

private:
    bool keepUnusableOldFile() const;

    std::filesystem::path m_path;
};

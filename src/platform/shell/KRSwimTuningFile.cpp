#include "platform/shell/KRSwimTuningFile.h"

#include "platform/KRPathUtilities.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporarySuffix = ".tmp";

enum class OldFile { Missing, Object, Unusable };

// The old document when it is a JSON object; how it stands otherwise.
OldFile readOldFile(const fs::path& path, nlohmann::json& document)
{
    std::error_code error;
    if (!fs::exists(path, error)) {
        return OldFile::Missing;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return OldFile::Unusable;
    }
    nlohmann::json parsed = nlohmann::json::parse(in, nullptr, false);
    if (!parsed.is_object()) {
        return OldFile::Unusable;
    }
    document = std::move(parsed);
    return OldFile::Object;
}

} // namespace

KRSwimTuningFile::KRSwimTuningFile(fs::path path) : m_path(std::move(path)) {}

KRSwimTuningFile KRSwimTuningFile::inUserData()
{
    return KRSwimTuningFile(KRPathUtilities::getUserDataDirectory() / kFileName);
}

double KRSwimTuningFile::roundedOffset(float value) { return std::round(static_cast<double>(value) * 10.0) / 10.0; }

KRSwimTuningFile::SaveResult KRSwimTuningFile::save(const std::string& tuningName, float offset) const
{
    nlohmann::json document = nlohmann::json::object();
    const OldFile old = readOldFile(m_path, document);
    document[tuningName]["swimHeightOffset"] = roundedOffset(offset);

    std::error_code ignored;
    fs::create_directories(m_path.parent_path(), ignored);
    const bool saved = (old != OldFile::Unusable || keepUnusableOldFile()) &&
                       KRPathUtilities::replaceFileContent(m_path, document.dump(2) + "\n", kTemporarySuffix);
    if (!saved) {
        return {false, "Could not write " + m_path.string()};
    }
    std::cout << "[SwimTuner] wrote " << m_path.string() << "\n";
    return {true, "Saved to " + m_path.string()};
}

// Copies a file that is no JSON object beside it; false when it could not be copied.
bool KRSwimTuningFile::keepUnusableOldFile() const
{
    fs::path backup = m_path;
    backup += kBackupSuffix;
    std::error_code error;
    fs::copy_file(m_path, backup, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::cout << "[SwimTuner] could not keep " << m_path.string() << " as " << backup.string() << ": "
                  << error.message() << "\n";
    }
    return !error;
}

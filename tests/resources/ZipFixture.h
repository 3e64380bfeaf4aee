// Writes small zip archives for tests, with raw entry names and, when asked, Unix file types
// (to make link entries), so that hostile archives can be built on purpose.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zip.h>

namespace krtest {

struct ZipMember {
    std::string name;       // written byte for byte
    std::string bytes;
    mode_t unixMode = 0;    // e.g. S_IFLNK | 0777; 0 leaves the library's default
};

inline void writeZip(const std::filesystem::path& file, const std::vector<ZipMember>& members) {
    std::filesystem::create_directories(file.parent_path());
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + file.string());
    for (const ZipMember& member : members) {
        zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0)
            throw std::runtime_error("cannot add " + member.name + ": " + zip_strerror(archive));
        if (member.unixMode != 0)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(member.unixMode) << 16);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write " + file.string());
}

// The names of an archive's entries, in order.
inline std::vector<std::string> zipNames(const std::filesystem::path& file) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
    std::vector<std::string> names;
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.emplace_back(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW));
    zip_discard(archive);
    return names;
}

} // namespace krtest

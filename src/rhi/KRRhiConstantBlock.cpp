#include "rhi/KRRhiConstantBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

std::uint32_t memberNumber(const nlohmann::json& record, const char* name, std::uint32_t fallback)
{
    const auto found = record.find(name);
    return found != record.end() && found->is_number() ? found->get<std::uint32_t>() : fallback;
}

bool holdsIntegers(const std::string& type)
{
    for (const char* prefix : {"int", "uint", "bool", "ivec", "uvec", "bvec"})
        if (type.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

KRRhiConstantBlock::KRRhiConstantBlock(const nlohmann::json& variant, std::uint32_t alignment)
{
    const nlohmann::json globals = variant.value("globals", nlohmann::json::object());
    const std::uint64_t size = memberNumber(globals, "size", 0);
    const std::uint64_t align = alignment < 2 ? 1 : alignment;
    bytes.assign(static_cast<std::size_t>((size + align - 1) / align * align), 0);
    if (const auto list = globals.find("members"); list != globals.end()) {
        for (const nlohmann::json& record : *list) {
            Member member;
            member.offset = memberNumber(record, "offset", 0);
            member.size = memberNumber(record, "size", 0);
            member.arrayStride = memberNumber(record, "arrayStride", 0);
            member.matrixStride = memberNumber(record, "matrixStride", 0);
            member.arrayCount = memberNumber(record, "arrayCount", 0);
            member.columns = memberNumber(record, "columns", 1);
            member.rows = memberNumber(record, "rows", 1);
            member.integer = holdsIntegers(record.value("type", std::string("float")));
            members[record.value("name", std::string())] = member;
        }
    }
    if (const auto defaults = variant.find("defaults"); defaults != variant.end())
        applyDefaults(*defaults);
}

void KRRhiConstantBlock::applyDefaults(const nlohmann::json& defaults)
{
    for (const auto& [name, values] : defaults.items()) {
        const auto found = members.find(name);
        if (found == members.end())
            continue;
        const Member& member = found->second;
        std::vector<std::uint32_t> words;
        for (const nlohmann::json& number : values) {
            std::uint32_t word = 0;
            if (member.integer) {
                const auto value = static_cast<std::int32_t>(number.get<double>());
                std::memcpy(&word, &value, 4);
            } else {
                const auto value = number.get<float>();
                std::memcpy(&word, &value, 4);
            }
            words.push_back(word);
        }
        if (words.empty())
            continue;
        if (member.columns >= 2) {
            const std::size_t needed = static_cast<std::size_t>(member.columns) * member.rows;
            words.resize(std::max(words.size(), needed), 0);
            writeColumns(name, reinterpret_cast<const float*>(words.data()), static_cast<int>(member.columns),
                         static_cast<int>(member.rows));
        } else if (member.arrayCount != 0) {
            const std::size_t elements = std::min<std::size_t>(member.arrayCount, words.size() / std::max(1u, member.rows));
            writeArray(name, words.data(), member.rows * 4u, static_cast<int>(elements));
        } else {
            write(name, words.data(), std::min<std::size_t>(member.size, words.size() * 4));
        }
    }
}

std::optional<KRRhiConstantBlock::Member> KRRhiConstantBlock::member(std::string_view name) const
{
    if (const auto whole = members.find(name); whole != members.end())
        return whole->second;
    const auto bracket = name.find('[');
    const auto base = members.find(name.substr(0, bracket));
    if (base == members.end())
        return std::nullopt;
    Member found = base->second;
    if (bracket == std::string_view::npos || found.arrayCount == 0 || name.back() != ']')
        return found;
    const std::string_view digits = name.substr(bracket + 1, name.size() - bracket - 2);
    std::uint64_t index = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return found;
        index = std::min<std::uint64_t>(index * 10 + static_cast<std::uint64_t>(c - '0'), 0xffffffffull);
    }
    if (index >= found.arrayCount)
        return std::nullopt;
    const std::uint64_t step = found.arrayStride ? found.arrayStride : found.size / found.arrayCount;
    const std::uint64_t shift = index * step;
    found.offset = static_cast<std::uint32_t>(found.offset + shift);
    found.size = shift >= found.size ? 0 : static_cast<std::uint32_t>(found.size - shift);
    found.arrayCount -= static_cast<std::uint32_t>(index);
    return found;
}

bool KRRhiConstantBlock::copyPiece(std::size_t offset, const void* data, std::size_t length)
{
    if (offset > bytes.size() || length > bytes.size() - offset)
        return false;
    if (std::memcmp(bytes.data() + offset, data, length) != 0) {
        std::memcpy(bytes.data() + offset, data, length);
        dirty = true;
    }
    return true;
}

void KRRhiConstantBlock::write(std::string_view name, const void* data, std::size_t length)
{
    if (const auto found = member(name))
        copyPiece(found->offset, data, std::min<std::size_t>(found->size, length));
}

void KRRhiConstantBlock::writeArray(std::string_view name, const void* data, std::size_t elementBytes, int count)
{
    const auto found = member(name);
    if (!found)
        return;
    if (found->arrayCount != 0)
        count = std::min(count, static_cast<int>(std::min<std::uint32_t>(found->arrayCount, 0x7fffffff)));
    const std::size_t stride = found->arrayStride ? found->arrayStride : elementBytes;
    const auto* source = static_cast<const std::uint8_t*>(data);
    for (int i = 0; i < count; ++i)
        if (!copyPiece(found->offset + static_cast<std::size_t>(i) * stride, source + static_cast<std::size_t>(i) * elementBytes, elementBytes))
            return;
}

void KRRhiConstantBlock::writeColumns(std::string_view name, const float* columns, int columnCount, int rows)
{
    const auto found = member(name);
    if (!found)
        return;
    const std::size_t columnBytes = static_cast<std::size_t>(rows) * 4;
    const std::size_t stride = found->matrixStride ? found->matrixStride : columnBytes;
    for (int i = 0; i < columnCount; ++i)
        if (!copyPiece(found->offset + static_cast<std::size_t>(i) * stride, columns + static_cast<std::size_t>(i) * rows, columnBytes))
            return;
}

void KRRhiConstantBlock::setBool(std::string_view name, bool value)
{
    const std::uint32_t word = value ? 1 : 0;
    write(name, &word, 4);
}

void KRRhiConstantBlock::setInt(std::string_view name, int value) { write(name, &value, 4); }
void KRRhiConstantBlock::setFloat(std::string_view name, float value) { write(name, &value, 4); }
void KRRhiConstantBlock::setVec2(std::string_view name, const glm::vec2& value) { write(name, &value, 8); }
void KRRhiConstantBlock::setVec3(std::string_view name, const glm::vec3& value) { write(name, &value, 12); }
void KRRhiConstantBlock::setUVec3(std::string_view name, const glm::uvec3& value) { write(name, &value, 12); }
void KRRhiConstantBlock::setVec4(std::string_view name, const glm::vec4& value) { write(name, &value, 16); }
void KRRhiConstantBlock::setMat2(std::string_view name, const glm::mat2& value) { writeColumns(name, &value[0][0], 2, 2); }
void KRRhiConstantBlock::setMat3(std::string_view name, const glm::mat3& value) { writeColumns(name, &value[0][0], 3, 3); }
void KRRhiConstantBlock::setMat4(std::string_view name, const glm::mat4& value) { writeColumns(name, &value[0][0], 4, 4); }
void KRRhiConstantBlock::setIntArray(std::string_view name, const int* values, int count) { writeArray(name, values, 4, count); }
void KRRhiConstantBlock::setFloatArray(std::string_view name, const float* values, int count) { writeArray(name, values, 4, count); }
void KRRhiConstantBlock::setVec2Array(std::string_view name, const glm::vec2* values, int count) { writeArray(name, values, 8, count); }
void KRRhiConstantBlock::setVec3Array(std::string_view name, const glm::vec3* values, int count) { writeArray(name, values, 12, count); }
void KRRhiConstantBlock::setUVec3Array(std::string_view name, const glm::uvec3* values, int count) { writeArray(name, values, 12, count); }
void KRRhiConstantBlock::setVec4Array(std::string_view name, const glm::vec4* values, int count) { writeArray(name, values, 16, count); }
void KRRhiConstantBlock::setUVec4Array(std::string_view name, const std::uint32_t* values, int count) { writeArray(name, values, 16, count); }

void KRRhiConstantBlock::dump(const std::string& label) const
{
    std::vector<std::pair<std::string, Member>> sorted(members.begin(), members.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second.offset != b.second.offset ? a.second.offset < b.second.offset : a.first < b.first;
    });
    std::ostringstream text;
    for (const auto& [name, member] : sorted) {
        text << label << "+" << member.offset << " " << name << " =";
        if (member.size >= 4) {
            const std::size_t limit = std::min<std::size_t>(member.arrayCount ? 4 : 16, member.size / 4);
            std::size_t printed = 0;
            for (; printed < limit && member.offset + printed * 4 + 4 <= bytes.size(); ++printed) {
                std::uint32_t word = 0;
                std::memcpy(&word, bytes.data() + member.offset + printed * 4, 4);
                if (word <= 1023) {
                    text << " " << word;
                } else {
                    float value = 0.0f;
                    std::memcpy(&value, &word, 4);
                    text << " " << value;
                }
            }
            if (printed < member.size / 4)
                text << " ...";
        }
        text << "\n";
    }
    std::fputs(text.str().c_str(), stdout);
}

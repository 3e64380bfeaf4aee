// A program's loose uniforms as one block of bytes, laid out as the shader compiler laid out its uniform
// block (from a variant record of the shader manifest), for back ends without named uniforms.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

class KRRhiConstantBlock {
public:
    // One member, or one element onwards of an array member.
    struct Member {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        std::uint32_t arrayStride = 0;  // 0: not an array
        std::uint32_t matrixStride = 0; // 0: not a matrix
        std::uint32_t arrayCount = 0;   // elements left; 0: not an array
        std::uint32_t columns = 1;
        std::uint32_t rows = 1;
        bool integer = false;           // holds integers, else floats
    };

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    // The block of a variant record ("globals", "defaults"), its size rounded up to the alignment.
    KRRhiConstantBlock(const nlohmann::json& variant, std::uint32_t alignment);

    // A member by name, also an array element as "name[3]".
    std::optional<Member> member(std::string_view name) const;
    void write(std::string_view name, const void* data, std::size_t bytes);
    void writeArray(std::string_view name, const void* data, std::size_t elementBytes, int count);
    void writeColumns(std::string_view name, const float* columns, int columnCount, int rows);

    void setBool(std::string_view name, bool value);
    void setInt(std::string_view name, int value);
    void setFloat(std::string_view name, float value);
    void setVec2(std::string_view name, const glm::vec2& value);
    void setVec3(std::string_view name, const glm::vec3& value);
    void setUVec3(std::string_view name, const glm::uvec3& value);
    void setVec4(std::string_view name, const glm::vec4& value);
    void setMat2(std::string_view name, const glm::mat2& value);
    void setMat3(std::string_view name, const glm::mat3& value);
    void setMat4(std::string_view name, const glm::mat4& value);
    void setIntArray(std::string_view name, const int* values, int count);
    void setFloatArray(std::string_view name, const float* values, int count);
    void setVec2Array(std::string_view name, const glm::vec2* values, int count);
    void setVec3Array(std::string_view name, const glm::vec3* values, int count);
    void setUVec3Array(std::string_view name, const glm::uvec3* values, int count);
    void setVec4Array(std::string_view name, const glm::vec4* values, int count);
    // count elements of four unsigned integers each.
    void setUVec4Array(std::string_view name, const std::uint32_t* values, int count);

    // Prints every member, by offset, to standard output.
    void dump(const std::string& label) const;

    std::unordered_map<std::string, Member, NameHash, std::equal_to<>> members;
    std::vector<std::uint8_t> bytes;
    bool dirty = true; // changed since the owner last uploaded it

private:
    // Copies one piece when it fits inside the block and differs from what is there.
    bool copyPiece(std::size_t offset, const void* data, std::size_t length);
    void applyDefaults(const nlohmann::json& defaults);
};

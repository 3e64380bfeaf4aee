// A shader program that records the uniform and texture calls legacy code makes on it.
#pragma once
#include "rhi/KRRhiDevice.h"

#include <string>
#include <vector>

namespace krtest {

class RecordingProgram final : public KRRhiShaderProgram {
public:
    struct Call {
        std::string what;               // "int", "vec4[]", "int[]", "texture"
        std::string name;
        std::vector<float> values;      // numbers passed, in order
        KRRhiTexture* texture = nullptr;
    };
    std::vector<Call> calls;

    void setInt(std::string_view name, int value) override { record("int", name, {float(value)}); }
    void setIntArray(std::string_view name, const int* values, int count) override
    {
        record("int[]", name, std::vector<float>(values, values + count));
    }
    void setVec4Array(std::string_view name, const glm::vec4* values, int count) override
    {
        std::vector<float> flat;
        for (int i = 0; i < count; ++i) {
            flat.insert(flat.end(), {values[i].x, values[i].y, values[i].z, values[i].w});
        }
        record("vec4[]", name, flat);
    }
    void bindTexture(std::string_view name, KRRhiTexture* texture) override
    {
        record("texture", name, {});
        calls.back().texture = texture;
    }
    void setBool(std::string_view, bool) override {}
    void setFloat(std::string_view, float) override {}
    void setVec2(std::string_view, const glm::vec2&) override {}
    void setVec3(std::string_view, const glm::vec3&) override {}
    void setUVec3(std::string_view, const glm::uvec3&) override {}
    void setVec4(std::string_view, const glm::vec4&) override {}
    void setMat2(std::string_view, const glm::mat2&) override {}
    void setMat3(std::string_view, const glm::mat3&) override {}
    void setMat4(std::string_view, const glm::mat4&) override {}
    void setFloatArray(std::string_view, const float*, int) override {}
    void setVec2Array(std::string_view, const glm::vec2*, int) override {}
    void setVec3Array(std::string_view, const glm::vec3*, int) override {}
    void setUVec3Array(std::string_view, const glm::uvec3*, int) override {}
    void setUVec4Array(std::string_view, const std::uint32_t*, int) override {}
    bool hasUniform(std::string_view) const override { return true; }
    unsigned nativeProgram() const override { return 0; }

private:
    void record(const char* what, std::string_view name, std::vector<float> values)
    {
        calls.push_back({what, std::string(name), std::move(values), nullptr});
    }
};

} // namespace krtest

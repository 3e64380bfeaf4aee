// Uniform blocks laid out from manifest reflection: member lookup, typed writes, change tracking, dump.
#include <gtest/gtest.h>

#include <cstring>

#include "rhi/KRRhiConstantBlock.h"

namespace {

nlohmann::json variant(std::uint32_t size, nlohmann::json members, nlohmann::json defaults = nullptr)
{
    nlohmann::json record = {{"globals", {{"binding", 0}, {"size", size}, {"members", std::move(members)}}}};
    if (!defaults.is_null())
        record["defaults"] = std::move(defaults);
    return record;
}

const nlohmann::json layout = {
    {{"name", "lights"}, {"type", "vec4"}, {"offset", 64}, {"size", 128}, {"rows", 4}, {"columns", 1}, {"arrayCount", 8}, {"arrayStride", 16}},
    {{"name", "v"}, {"type", "float"}, {"offset", 0}, {"size", 32}, {"arrayCount", 8}},
    {{"name", "m"}, {"type", "mat3"}, {"offset", 192}, {"size", 48}, {"rows", 3}, {"columns", 3}, {"matrixStride", 16}},
    {{"name", "count"}, {"type", "int"}, {"offset", 240}, {"size", 4}},
    {{"name", "gain"}, {"type", "float"}, {"offset", 244}, {"size", 4}},
};

float floatAt(const KRRhiConstantBlock& block, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, block.bytes.data() + offset, 4);
    return value;
}

TEST(ConstantBlock, SizeIsRoundedUpToTheAlignment)
{
    EXPECT_EQ(KRRhiConstantBlock(variant(200, nlohmann::json::array()), 256).bytes.size(), 256u);
    EXPECT_EQ(KRRhiConstantBlock(variant(200, nlohmann::json::array()), 0).bytes.size(), 200u);
    EXPECT_EQ(KRRhiConstantBlock(variant(200, nlohmann::json::array()), 1).bytes.size(), 200u);
}

TEST(ConstantBlock, ArrayElementsAreAddressedByIndex)
{
    const KRRhiConstantBlock block(variant(256, layout), 256);
    const struct {
        const char* name;
        bool found;
        std::uint32_t offset, arrayCount;
    } cases[] = {
        {"lights[3]", true, 112, 5}, {"lights[8]", false, 0, 0}, {"lights[x]", true, 64, 8},
        {"lights", true, 64, 8},     {"lights[]", true, 64, 8},  {"v[2]", true, 8, 6},
        {"nothing[1]", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto member = block.member(c.name);
        ASSERT_EQ(member.has_value(), c.found) << c.name;
        if (!member)
            continue;
        EXPECT_EQ(member->offset, c.offset) << c.name;
        EXPECT_EQ(member->arrayCount, c.arrayCount) << c.name;
    }
}

TEST(ConstantBlock, WritesStayInsideTheirMemberAndMarkChangesOnly)
{
    KRRhiConstantBlock block(variant(256, layout), 256);
    block.dirty = false;
    block.setFloat("gain", 0.0f);
    EXPECT_FALSE(block.dirty) << "an unchanged value";
    block.setFloat("gain", 2.5f);
    EXPECT_TRUE(block.dirty);
    EXPECT_EQ(floatAt(block, 244), 2.5f);

    const float values[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    KRRhiConstantBlock arrays(variant(256, nlohmann::json::array({{{"name", "f"}, {"type", "float"}, {"offset", 0},
                                                                  {"size", 64}, {"arrayCount", 4}, {"arrayStride", 16}}})), 256);
    arrays.setFloatArray("f", values, 10);
    EXPECT_EQ(floatAt(arrays, 48), 4.0f);
    EXPECT_EQ(floatAt(arrays, 64), 0.0f) << "only four elements are written";

    block.setMat3("m", glm::mat3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(floatAt(block, 192 + 16), 4.0f);
    EXPECT_EQ(floatAt(block, 192 + 32 + 8), 9.0f);
    EXPECT_EQ(floatAt(block, 192 + 12), 0.0f) << "padding between columns is left alone";
}

TEST(ConstantBlock, DefaultsAreConvertedToTheMemberType)
{
    const KRRhiConstantBlock block(variant(256, layout, {{"count", {0.7}}, {"gain", {0.25}}, {"unknown", {1}}}), 256);
    std::int32_t count = -1;
    std::memcpy(&count, block.bytes.data() + 240, 4);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(floatAt(block, 244), 0.25f);
}

TEST(ConstantBlock, DumpPrintsSmallIntegersAsIntegersAndOtherWordsAsFloats)
{
    KRRhiConstantBlock block(variant(256, nlohmann::json::array({{{"name", "gain"}, {"type", "float"}, {"offset", 4}, {"size", 4}},
                                                                 {{"name", "count"}, {"type", "int"}, {"offset", 0}, {"size", 4}}})), 256);
    block.setFloat("gain", 1.0f);
    block.setInt("count", 7);
    testing::internal::CaptureStdout();
    block.dump("blk");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "blk+0 count = 7\nblk+4 gain = 1\n");
}

} // namespace

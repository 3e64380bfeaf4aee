// Finding shader sources (override folder, built-in table, disk) and preparing them: defines and includes.
#include <gtest/gtest.h>

#include "rhi/KREmbeddedShaders.h"
#include "rhi/KRShaderPreprocess.h"
#include "support/TempDirectory.h"

using KR::EmbeddedShaders;

namespace {

TEST(ShaderSources, KeysAreThePathAfterTheLastShadersFolder)
{
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"shaders/lib/atmospherics.glsl", "lib/atmospherics.glsl"},
        {"runtime\\shaders\\imgui\\imgui.vs", "imgui/imgui.vs"},
        {"a/shaders/b/shaders/c.fs", "c.fs"},
        {"myshaders/x.vs", ""},
        {"shaders", ""},
        {"/abs/elsewhere/x.vs", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EmbeddedShaders::keyForPath(c.path), c.key) << c.path;
}

TEST(ShaderSources, EveryFileOfTheShadersFolderIsBuiltInWithItsExactText)
{
    const std::filesystem::path root = KR_SHADERS_FOLDER;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.')
            continue;
        ++files;
        const std::string key = entry.path().lexically_relative(root).generic_string();
        std::string text;
        ASSERT_TRUE(EmbeddedShaders::tryLoadSourceFrom("", "/nowhere/shaders/" + key, text)) << key;
        EXPECT_EQ(text, krtest::readFile(entry.path())) << key;
    }
    EXPECT_EQ(EmbeddedShaders::count(), files);
    EXPECT_GE(files, 4u);
}

TEST(ShaderSources, AnOverrideFileWinsAndAMissingOneFallsBackToTheBuiltInText)
{
    krtest::TempDirectory overrides;
    krtest::writeFile(overrides / "imgui/imgui.fs", "edited");
    std::string text;
    ASSERT_TRUE(EmbeddedShaders::tryLoadSourceFrom(overrides.path().string(), "shaders/imgui/imgui.fs", text));
    EXPECT_EQ(text, "edited");
    ASSERT_TRUE(EmbeddedShaders::tryLoadSourceFrom(overrides.path().string(), "shaders/imgui/imgui.vs", text));
    EXPECT_NE(text.find("uProjection"), std::string::npos);
    EXPECT_FALSE(EmbeddedShaders::tryLoadSourceFrom(overrides.path().string(), "shaders/none.vs", text));
    krtest::writeFile(overrides / "loose.vs", "on disk");
    ASSERT_TRUE(EmbeddedShaders::tryLoadSourceFrom("", (overrides / "loose.vs").string(), text)) << "no key: read as given";
    EXPECT_EQ(text, "on disk");
}

TEST(ShaderPreprocess, DefinesGoAfterTheVersionLineOrFirst)
{
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"#version 410 core\nvoid main(){}\n", "#version 410 core\n#define A 1\nvoid main(){}\n"},
        {"#version 410 core", "#define A 1\n#version 410 core"},
        {"// comment\n#version 410\n", "#define A 1\n// comment\n#version 410\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KRShaderPreprocess::injectDefines(c.source, "#define A 1"), c.expected) << c.source;
}

// Include files held in memory, by path.
struct Includes {
    std::map<std::string, std::string> files;
    std::vector<std::string> missing;

    std::string resolve(const std::string& source, const std::string& directory = "shaders")
    {
        return KRShaderPreprocess::resolveIncludes(
            source, directory, "shaders/main.fs",
            [this](const std::string& path, std::string& text) {
                const auto found = files.find(path);
                if (found == files.end())
                    return false;
                text = found->second;
                return true;
            },
            [this](const std::string& file, const std::string& message) { missing.push_back(file + ": " + message); }, 0);
    }
};

TEST(ShaderPreprocess, IncludesExpandRelativeToTheIncludingFileWithLineMarkers)
{
    Includes includes;
    includes.files["shaders/lib/a.glsl"] = "float a;\n#include \"b.glsl\"\n";
    includes.files["shaders/lib/b.glsl"] = "float b;";
    const std::string result = includes.resolve("line1\n  \t#include \"lib/a.glsl\"\nline3\n");
    EXPECT_EQ(result, "line1\n#line 1 1\nfloat a;\n#line 1 1\nfloat b;\n\n#line 3 0\n\n#line 3 0\nline3\n");
}

TEST(ShaderPreprocess, NestingStopsAfterEightLevels)
{
    Includes includes;
    for (int level = 1; level <= 9; ++level)
        includes.files["shaders/n" + std::to_string(level) + ".glsl"] =
            level < 9 ? "#include \"n" + std::to_string(level + 1) + ".glsl\"\n" : "end\n";
    EXPECT_NO_THROW(includes.resolve("#include \"n2.glsl\"\n")); // eight levels below the source
    try {
        includes.resolve("#include \"n1.glsl\"\n");
        FAIL() << "nine levels were accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Shader #include nested too deeply (cycle?) in: shaders/n9.glsl");
    }
}

TEST(ShaderPreprocess, MalformedAndMissingIncludesThrowWithTheirMessages)
{
    Includes includes;
    try {
        includes.resolve("x\n#include <lib/a.glsl>\n");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Malformed #include in shaders/main.fs line 2: #include <lib/a.glsl>");
    }
    try {
        includes.resolve("#include \"lib/gone.glsl\"\n");
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to open shader include: shaders/lib/gone.glsl");
    }
    EXPECT_EQ(includes.missing, std::vector<std::string>{
        "shaders/main.fs: Could not open #include \"lib/gone.glsl\" (looked in shaders/lib/gone.glsl)"});
}

} // namespace

// External buffers of a glTF file: found beside the model and in its sub-folders, refused (and
// never read) when their URI leads out of the model's folder by "..", by an absolute path from a
// bare file name, or through a link, and never handed to a shell for expansion.
#include "support/GltfWriter.h"
#include "support/TempDirectory.h"
#include "support/WorkingFolder.h"
#include "world/KRGLTFLoader.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// One triangle whose buffer is the external file at uri (written at bufferPath), as model.gltf.
void writeWithExternalBuffer(const fs::path& folder, const std::string& uri, const fs::path& bufferPath)
{
    krtest::GltfWriter writer;
    tinygltf::Node node;
    node.mesh = writer.addMesh({writer.triangle()});
    writer.setScene({writer.addNode(node)});
    const std::vector<unsigned char>& bytes = writer.document().buffers[0].data;
    fs::create_directories(bufferPath.parent_path());
    std::ofstream(bufferPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(writer.write(folder / "model.gltf"));
    nlohmann::json document;
    std::ifstream(folder / "model.gltf") >> document;
    document["buffers"][0]["uri"] = uri;
    std::ofstream(folder / "model.gltf") << document.dump();
}

struct ExternalCase {
    const char* name;
    std::string uri;            // as written in the document
    fs::path bufferAt;          // where the buffer's bytes lie, below the outer folder
    bool loads;
};

TEST(GltfExternalFiles, BuffersLoadInsideTheModelsFolderAndAreRefusedOutsideIt)
{
    krtest::TempDirectory outer;
    const fs::path models = outer / "models";
    fs::create_directories(models);
    fs::create_directory_symlink(outer.path(), models / "up");
    const ExternalCase cases[] = {
        {"beside the model", "mesh.bin", "models/mesh.bin", true},
        {"in a sub-folder", "parts/mesh.bin", "models/parts/mesh.bin", true},
        {"percent-encoded name", "my%20mesh.bin", "models/my mesh.bin", true},
        {"up and out", "../secret.bin", "secret.bin", false},
        {"up and back in", "../models/mesh.bin", "models/mesh.bin", true},
        {"through a link", "up/secret.bin", "secret.bin", false},
    };
    for (const ExternalCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeWithExternalBuffer(models, c.uri, outer / c.bufferAt);
        KRGLTFLoader loader;
        testing::internal::CaptureStdout();
        const auto model = loader.load(models / "model.gltf", 1.0f);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(model != nullptr, c.loads) << loader.getLastError();
        if (!c.loads) {
            // Refused at each place tinygltf looks: beside the model and in the working folder.
            ASSERT_FALSE(loader.problems().empty());
            for (const std::string& problem : loader.problems()) {
                EXPECT_THAT(problem, HasSubstr("lies outside the model's folder"));
            }
            EXPECT_THAT(printed, HasSubstr("[KRGLTFLoader] Refused external file"));
        }
    }
}

// A bare file name leaves tinygltf no folder to join an absolute URI to, so it would read the
// absolute path as it stands; the model's own folder is always given now, and the URI is looked
// for below it.
TEST(GltfExternalFiles, AnAbsoluteUriIsNotFollowedForAModelNamedWithoutAFolder)
{
    krtest::TempDirectory elsewhere;
    krtest::WorkingFolder working;
    writeWithExternalBuffer(working.path(), (elsewhere / "secret.bin").string(), elsewhere / "secret.bin");
    KRGLTFLoader loader;
    EXPECT_FALSE(loader.load("model.gltf", 1.0f));
    EXPECT_THAT(loader.getLastError(), HasSubstr("File not found"));
}

// tinygltf's own path expansion runs the URI through wordexp, command substitutions included.
TEST(GltfExternalFiles, UrisAreNeverExpandedByAShell)
{
    krtest::TempDirectory folder;
    const fs::path marker = folder / "ran";
    writeWithExternalBuffer(folder.path(), "$(touch " + marker.string() + ")", folder / "unused.bin");
    KRGLTFLoader loader;
    EXPECT_FALSE(loader.load(folder / "model.gltf", 1.0f));
    EXPECT_FALSE(fs::exists(marker));

    writeWithExternalBuffer(folder.path(), "$KR_GLTF_ELSEWHERE/mesh.bin", folder / "unused.bin");
    setenv("KR_GLTF_ELSEWHERE", folder.path().c_str(), 1);
    EXPECT_FALSE(loader.load(folder / "model.gltf", 1.0f));
    unsetenv("KR_GLTF_ELSEWHERE");
}

} // namespace

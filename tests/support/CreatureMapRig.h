// Creatures on the generated creature maps for tests: writes the test model once, loads the maps
// a test asks for (their resources kept alive) and makes creatures of a record on one of them,
// placed at a tile. Header-only: only test programs that link the AI area include it.
#pragma once
#include "ai/KRClassicAIController.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/CreatureTestWorld.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace krtest {

class CreatureMapRig {
public:
    CreatureMapRig() : m_world(m_folder.path())
    {
        KRTexture::setDevice(&m_device);
        testing::internal::CaptureStdout();
        m_modelPath = m_world.writeModel();
        m_model = std::make_shared<V2CarFile>(m_modelPath.string());
        testing::internal::GetCapturedStdout();
    }
    ~CreatureMapRig()
    {
        KRClassicAIController::s_geoTemplateCache.clear();
        KRTexture::setDevice(nullptr);
    }
    CreatureMapRig(const CreatureMapRig&) = delete;
    CreatureMapRig& operator=(const CreatureMapRig&) = delete;

    // Loads the map; later creatures stand on it.
    std::shared_ptr<V2MapFile> load(CreatureTestWorld::Map which)
    {
        return load(m_world.writeMap(which), CreatureTestWorld::mapType(which));
    }
    // Loads a map written elsewhere (its .RSC beside it); later creatures stand on it.
    std::shared_ptr<V2MapFile> load(const std::filesystem::path& path, KRMapType type)
    {
        testing::internal::CaptureStdout();
        m_resources = std::make_shared<V2MapRscFile>(m_device, type, CreatureTestWorld::rscPathOf(path).string(),
                                                     m_folder.path().string());
        m_map = std::make_shared<V2MapFile>(type, path.string(), m_resources, false);
        testing::internal::GetCapturedStdout();
        m_keep.push_back(m_resources);
        return m_map;
    }

    // A creature of the record placed at the centre of the tile (on the loaded map, if any), made
    // of the test model or of the given one.
    std::unique_ptr<KRClassicAIController> creature(const nlohmann::json& record, float column, float row,
                                                    std::shared_ptr<V2CarFile> model = nullptr)
    {
        testing::internal::CaptureStdout();
        auto made = std::make_unique<KRClassicAIController>(record, nullptr, model ? model : m_model, m_map, m_resources);
        made->setPosition(tileCentre(column, row));
        testing::internal::GetCapturedStdout();
        return made;
    }

    // Writes the model into the rig's folder under that file name and loads it.
    std::shared_ptr<V2CarFile> model(const LegacyCarWriter& writer, const std::string& file)
    {
        testing::internal::CaptureStdout();
        auto loaded = std::make_shared<V2CarFile>(writer.writeTo(m_folder.path() / file).string());
        testing::internal::GetCapturedStdout();
        return loaded;
    }

    static glm::vec3 tileCentre(float column, float row) { return {column * 16.0f + 8.0f, 0.0f, row * 16.0f + 8.0f}; }

    const std::shared_ptr<V2MapFile>& map() const { return m_map; }
    const std::filesystem::path& modelPath() const { return m_modelPath; }
    const std::filesystem::path& folder() const { return m_folder.path(); }
    const std::shared_ptr<V2MapRscFile>& resources() const { return m_resources; }

private:
    ModelDeviceScope m_devices;
    TempDirectory m_folder;
    RecordingDevice m_device;
    CreatureTestWorld m_world;
    std::filesystem::path m_modelPath;
    std::shared_ptr<V2CarFile> m_model;
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
    std::vector<std::shared_ptr<V2MapRscFile>> m_keep;
};

} // namespace krtest

// The process's cache of loaded legacy models: each variant (path as written, texture filter,
// sidecar overrides) is loaded once and shared; a model that fails is remembered as failed.
// Used from the main thread only.
#pragma once
#include "platform/KRPathUtilities.h"

#include <map>
#include <memory>
#include <string>

class V2CarFile;

class V2CarFilePreloader {
public:
    // defaults: sidecar overrides by model path, used when a fetch passes none.
    explicit V2CarFilePreloader(const std::map<std::string, KRPathUtilities::SidecarOverrides>& defaults = {});
    ~V2CarFilePreloader();

    // The path made lexically normal and lower-cased: one key per model file.
    static std::string modelKey(const std::string& path);
    // The shared model, or empty when it cannot be loaded (logged the first time only).
    std::shared_ptr<V2CarFile> fetch(const std::string& path, bool pixelPerfect,
                                     const KRPathUtilities::SidecarOverrides& overrides = {});

private:
    std::map<std::string, std::shared_ptr<V2CarFile>> cache;
    std::map<std::string, KRPathUtilities::SidecarOverrides> defaultOverrides;
};

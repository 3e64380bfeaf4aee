#include "ai/KRClipReferences.h"

#include "legacy/assets/V2CarFile.h"

#include <iostream>
#include <vector>

namespace {

void resolveClipReference(nlohmann::json& value, const V2CarFile& model, const std::string& name, std::size_t clipCount)
{
    int index = 0;
    const std::string& text = value.get_ref<const std::string&>();
    if (!V2CarFile::parseIndexReference(text, index)) return;
    const std::string clip = model.clipNameFor(text);
    if (clip.empty()) {
        std::cout << "[Clips] " << (name.empty() ? "A model" : name) << " names " << text << ", but its model has "
                  << clipCount << " clips\n";
    }
    value = clip;
}

} // namespace

void KRClipReferences::resolve(nlohmann::json& record, const V2CarFile& model, const std::string& name)
{
    const std::size_t clipCount = model.getAnimationNames().size();
    // Visited with a stack of our own: a record may nest deeper than the call stack allows.
    std::vector<nlohmann::json*> pending{&record};
    while (!pending.empty()) {
        nlohmann::json& value = *pending.back();
        pending.pop_back();
        if (value.is_string()) {
            resolveClipReference(value, model, name, clipCount);
        } else if (value.is_array()) {
            for (nlohmann::json& element : value) pending.push_back(&element);
        } else if (value.is_object()) {
            for (auto& [key, member] : value.items()) {
                if (key != "victimBody") pending.push_back(&member);
            }
        }
    }
}

// Clip, sound and per-face table lookups of a loaded model.
#include "legacy/assets/V2CarFile.h"

#include "audio/core/KRAudioSource.h"
#include "combat/core/KRImpactSoundMap.h"
#include "legacy/KRAnimation.h"
#include "legacy/libZQ2Sound.h"
#include "platform/KRLogger.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kIndexPrefix = "urn:index:";
constexpr long kLargestIndex = 1000000;

std::shared_ptr<KRAnimation> lookUp(const std::map<std::string, std::shared_ptr<KRAnimation>>& clips, const std::string& key)
{
    const auto found = clips.find(key);
    return found == clips.end() ? nullptr : found->second;
}

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool V2CarFile::parseIndexReference(const std::string& name, int& index)
{
    if (name.size() <= kIndexPrefix.size() || name.compare(0, kIndexPrefix.size(), kIndexPrefix) != 0) {
        return false;
    }
    long value = 0;
    for (std::size_t i = kIndexPrefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
        value = value * 10 + (name[i] - '0');
        if (value > kLargestIndex) {
            return false;
        }
    }
    index = static_cast<int>(value);
    return true;
}

std::string V2CarFile::clipNameFor(const std::string& name) const
{
    int index = 0;
    if (!parseIndexReference(name, index)) {
        return name;
    }
    return static_cast<std::size_t>(index) < animationNames.size() ? animationNames[index] : std::string();
}

std::shared_ptr<KRAnimation> V2CarFile::findAnimation(const std::string& name) const
{
    const std::string key = clipNameFor(name);
    if (key.empty()) {
        return nullptr;
    }
    const bool stance = stanceSetBuilt.load(std::memory_order_acquire);
    const bool locomotion = locomotionBaseBuilt.load(std::memory_order_acquire);
    if (stance && locomotion) {
        if (auto clip = lookUp(derivedClips, key)) {
            return clip;
        }
    } else if (stance || locomotion) {
        std::lock_guard<std::mutex> lock(clipMutex);
        if (auto clip = lookUp(derivedClips, key)) {
            return clip;
        }
    }
    if (auto clip = lookUp(animations, key)) {
        return clip;
    }
    if (lateClipCount.load(std::memory_order_acquire) >= 1) {
        std::lock_guard<std::mutex> lock(clipMutex);
        return lookUp(lateClips, key);
    }
    return nullptr;
}

std::shared_ptr<KRAnimation> V2CarFile::findAnimationLocked(const std::string& name) const
{
    if (auto clip = lookUp(derivedClips, name)) {
        return clip;
    }
    if (auto clip = lookUp(animations, name)) {
        return clip;
    }
    return lookUp(lateClips, name);
}

std::weak_ptr<KRAnimation> V2CarFile::getAnimationByName(const std::string& name) const
{
    return findAnimation(name);
}

std::weak_ptr<KRAnimation> V2CarFile::getFirstAnimation() const
{
    return animations.empty() ? std::weak_ptr<KRAnimation>() : animations.begin()->second;
}

int V2CarFile::getAnimationDurationMs(const std::string& name) const
{
    const std::shared_ptr<KRAnimation> clip = findAnimation(name);
    return clip ? clip->getDurationMs() : 0;
}

std::vector<std::string> V2CarFile::getAnimationNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : animations) {
        names.push_back(entry.first);
    }
    auto addDerived = [&] {
        for (const auto& entry : derivedClips) {
            if (!animations.count(entry.first)) {
                names.push_back(entry.first);
            }
        }
    };
    if (stanceSetBuilt.load(std::memory_order_acquire)) {
        if (locomotionBaseBuilt.load(std::memory_order_acquire)) {
            addDerived();
        } else {
            std::lock_guard<std::mutex> lock(clipMutex);
            addDerived();
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- sounds

std::shared_ptr<libZQ2::Sound> V2CarFile::soundNamed(const std::string& soundName, int* index) const
{
    for (bool exact : {true, false}) {
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            if (sounds[i] && (exact ? sounds[i]->getName() == soundName : equalIgnoringCase(sounds[i]->getName(), soundName))) {
                *index = static_cast<int>(i);
                return sounds[i];
            }
        }
    }
    return nullptr;
}

std::shared_ptr<KRAudioSource> V2CarFile::getSoundForAnimation(const std::string& clipName) const
{
    const auto found = animationSoundIndex.find(clipName);
    if (found == animationSoundIndex.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= audioSources.size()) {
        return nullptr;
    }
    return audioSources[found->second];
}

std::shared_ptr<KRAudioSource> V2CarFile::createSoundForAnimation(const std::string& clipName) const
{
    const auto found = animationSoundIndex.find(clipName);
    if (found == animationSoundIndex.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= sounds.size() ||
        !sounds[found->second]) {
        return nullptr;
    }
    return std::make_shared<KRAudioSource>(sounds[found->second], KRAudioSource::Low, true);
}

std::shared_ptr<KRAudioSource> V2CarFile::getSoundByName(const std::string& soundName) const
{
    int index = -1;
    return soundNamed(soundName, &index) ? audioSources[index] : nullptr;
}

std::shared_ptr<KRAudioSource> V2CarFile::createSoundByName(const std::string& soundName) const
{
    int index = -1;
    std::shared_ptr<libZQ2::Sound> sound = soundNamed(soundName, &index);
    return sound ? std::make_shared<KRAudioSource>(std::move(sound), KRAudioSource::Normal, true) : nullptr;
}

std::string V2CarFile::getSoundNameAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= sounds.size() || !sounds[index]) {
        return {};
    }
    return sounds[index]->getName();
}

std::vector<std::string> V2CarFile::getSoundNames() const
{
    std::vector<std::string> names;
    for (const auto& sound : sounds) {
        if (sound) {
            names.push_back(sound->getName());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- per-face tables

std::shared_ptr<const std::vector<float>> V2CarFile::armorGreys(const std::string& imagePath)
{
    std::lock_guard<std::mutex> lock(armorMutex);
    if (const auto cached = armorGreyCache.find(imagePath); cached != armorGreyCache.end()) {
        return cached->second;
    }
    std::string error;
    std::optional<std::vector<float>> table = KRArmorMap::load(imagePath, faceUVs, &error);
    std::shared_ptr<const std::vector<float>> result;
    if (table) {
        krConsoleLine() << "[V2CarFile] Armor map " << imagePath << " read over " << faceUVs.size() << " faces of " << name << std::endl;
        result = std::make_shared<const std::vector<float>>(std::move(*table));
    } else {
        krConsoleLine() << "[V2CarFile] Armor map for " << name << ": " << error << "; every face at the baseline" << std::endl;
    }
    armorGreyCache[imagePath] = result;
    if (result && !meshArmorGreys) {
        meshArmorGreys = result;
    }
    return result;
}

std::shared_ptr<const std::vector<float>> V2CarFile::meshArmor()
{
    std::lock_guard<std::mutex> lock(armorMutex);
    return meshArmorGreys;
}

std::shared_ptr<const std::vector<std::uint32_t>> V2CarFile::faceColours(const std::string& imagePath)
{
    std::lock_guard<std::mutex> lock(armorMutex);
    if (const auto cached = faceColourCache.find(imagePath); cached != faceColourCache.end()) {
        return cached->second;
    }
    std::string error;
    std::optional<std::vector<std::uint32_t>> table = KRImpactSoundMap::load(imagePath, faceUVs, &error);
    std::shared_ptr<const std::vector<std::uint32_t>> result;
    if (table) {
        krConsoleLine() << "[V2CarFile] Impact sound map " << imagePath << " read over " << faceUVs.size() << " faces of " << name << std::endl;
        result = std::make_shared<const std::vector<std::uint32_t>>(std::move(*table));
    } else {
        krConsoleLine() << "[V2CarFile] Impact sound map for " << name << ": " << error << "; every face takes \"*\"" << std::endl;
    }
    faceColourCache[imagePath] = result;
    return result;
}

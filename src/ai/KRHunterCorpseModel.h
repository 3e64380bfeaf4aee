// Which model a dead hunter's corpse shows: the hunter service picks a body that has the clips of
// the victim's death sequence. The base knows no models and answers with an empty path.
#pragma once
#include <cstdint>
#include <string>

class KRHunterCorpseModel {
public:
    virtual ~KRHunterCorpseModel() = default;

    virtual std::string choose(const std::string& /*killerModel*/, std::uint8_t /*victim*/,
                               const std::string& /*victimClip*/, const std::string& /*finalClip*/) const
    {
        return {};
    }
};

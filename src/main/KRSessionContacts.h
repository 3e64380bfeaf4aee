// The contact resolver a session runs after its creatures' step. The hunters' bodies, ragdolls and
// computer hunters are not part of a session yet: their collaborators answer that nothing happened
// (no knock-down, no ragdoll, no computer hunter, no body), and the resolver's own fallbacks carry
// the contact out with what is there.
#pragma once
#include "ai/KRCreatureContactResolver.h"

#include <memory>

struct KRProcessRecord;

class KRSessionContacts {
public:
    static KRCreatureContactResolver::Dependencies dependencies(KRProcessRecord& process);
    static std::unique_ptr<KRCreatureContactResolver> makeResolver(KRProcessRecord& process);
};

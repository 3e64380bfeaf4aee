// The frame's bodies pushing through plants, as the session has them: the push field's frame
// begins at the viewer, then every creature the character row animates (within 128 tiles of the
// viewer or of its nearest player) is added. A session without a viewer adds the creatures near
// a player only.
#pragma once
#include <optional>

#include <glm/vec3.hpp>

class KRFoliagePushField;
struct KRSessionRecord;

class KRFoliagePushFeed {
public:
    static constexpr float kAnimatedTiles = 128.0f;

    static void frame(KRFoliagePushField& field, const KRSessionRecord& session, double now,
                      const std::optional<glm::vec3>& viewer = std::nullopt);
};

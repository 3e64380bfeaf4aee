#include "ai/KRCreatureDanger.h"

#include <gtest/gtest.h>

TEST(KRCreatureDanger, ContactFlagThenTypeThenDangerous)
{
    struct Case {
        const char* record;
        bool dangerous;
    };
    const Case cases[] = {
        {R"({"behavior": {"damageOnContact": false}})", false},
        {R"({"behavior": {"damageOnContact": true}, "behaviorType": "PURE_HERBIVORE"})", true},
        {R"({"behavior": {"damageOnContact": false}, "behaviorType": "APEX_PREDATOR"})", false},
        {R"({"behavior": {"damageOnContact": 0}, "behaviorType": "PURE_HERBIVORE"})", false},
        {R"({"behavior": {"damageOnContact": 1}})", true},
        {R"({"behavior": "harmless", "behaviorType": "WATER_AMBIENT"})", false},
        {R"({})", true},
        {R"({"behaviorType": "PURE_HERBIVORE"})", false},
        {R"({"behaviorType": "pureHerbivore"})", false},
        {R"({"behaviorType": "FLYING_AMBIENT"})", false},
        {R"({"behaviorType": "flyingAmbient"})", false},
        {R"({"behaviorType": "WATER_AMBIENT"})", false},
        {R"({"behaviorType": "waterAmbient"})", false},
        {R"({"behaviorType": "pure_herbivore"})", true},
        {R"({"behaviorType": "PureHerbivore"})", true},
        {R"({"behaviorType": "DEFENSIVE_CHARGER"})", true},
        {R"({"behaviorType": 3})", true},
        {R"([])", true},
        {R"("PURE_HERBIVORE")", true},
        {R"(null)", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(creatureIsDangerous(nlohmann::json::parse(c.record)), c.dangerous) << c.record;
    }
}

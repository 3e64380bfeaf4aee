// The world objects panel's actions: solo keeps one model (also those the plants-only filter
// leaves out of the table), show and hide all, and the parts label of a rig.
#include "legacy/KRBoneSway.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/KRWorldObjectFilterPanel.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<V2MapRscFile> resourcesWithModels(int count)
{
    auto resources = std::make_shared<V2MapRscFile>();
    std::vector<std::unique_ptr<KRWorldModel>> models;
    for (int i = 0; i < count; ++i) {
        models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
        models.back()->foliageShare = i % 2 == 0 ? 0.5f : 0.0f; // odd models are no plants
    }
    resources->setWorldModels(std::move(models));
    return resources;
}

TEST(WorldObjectFilterPanel, SoloKeepsOnlyThatModelEvenWhenPlantsOnlyHidesRowsFromTheTable)
{
    auto resources = resourcesWithModels(6);
    KRWorldObjectFilterPanel panel({[&] { return resources.get(); }, {}});
    panel.plantsOnly = true;
    KRWorldObjectFilterPanel::solo(*resources, 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(resources->getWorldModel(i)->hidden, i != 3) << i;
    }
    KRWorldObjectFilterPanel::setAllHidden(*resources, false);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(resources->getWorldModel(i)->hidden) << i;
    }
    KRWorldObjectFilterPanel::setAllHidden(*resources, true);
    EXPECT_TRUE(resources->getWorldModel(5)->hidden);
}

TEST(WorldObjectFilterPanel, PartsLabelShowsUpToThreeDistinctNames)
{
    struct Case {
        std::vector<std::string> names;
        std::string label;
    };
    for (const Case& c : {Case{{"trunk", "trunk", "leaf", "leaf", ""}, "trunk / leaf ..."},
                          Case{{"trunk", "branch", "leaf"}, "trunk / branch / leaf"},
                          Case{{"a", "b", "c", "d"}, "a / b / c ..."}}) {
        KRBoneSway rig;
        for (const std::string& name : c.names) {
            rig.parts.push_back({name});
        }
        EXPECT_EQ(KRWorldObjectFilterPanel::partsLabel(&rig), c.label);
    }
    EXPECT_EQ(KRWorldObjectFilterPanel::partsLabel(nullptr), "(no parts list)");
}

} // namespace

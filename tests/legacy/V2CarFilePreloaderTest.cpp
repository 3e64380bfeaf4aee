#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "support/LegacyCarWriter.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;

TEST(V2CarFilePreloader, ModelKeysFoldCaseAndDotParts)
{
    EXPECT_EQ(V2CarFilePreloader::modelKey("HuntDat/./Dinos/../Dinos/RAPTOR.CAR"), "huntdat/dinos/raptor.car");
    EXPECT_EQ(V2CarFilePreloader::modelKey("/A/B.CAR"), "/a/b.car");
}

TEST(V2CarFilePreloader, OneModelPerPathFilterAndOverrides)
{
    krtest::TempDirectory folder;
    const std::string path = krtest::LegacyCarWriter::rigidBody().writeTo(folder / "Dinos" / "RAPTOR.CAR").string();
    KRPathUtilities::SidecarOverrides material;
    material.normal = (folder / "raptor_n.png").string();
    V2CarFilePreloader preloader({{(folder / "dinos" / "raptor.car").string(), material}});

    testing::internal::CaptureStdout();
    const auto linear = preloader.fetch(path, false);
    const auto again = preloader.fetch(path, false);
    const auto sharp = preloader.fetch(path, true);
    const auto explicitMaterial = preloader.fetch(path, false, material);
    const std::string otherForm = (folder / "Dinos" / "." / "RAPTOR.CAR").string();
    const auto otherSpelling = preloader.fetch(otherForm, false);
    testing::internal::GetCapturedStdout();

    ASSERT_TRUE(linear);
    EXPECT_EQ(again, linear);
    EXPECT_NE(sharp, linear);
    EXPECT_TRUE(sharp->getGeometry()->getTexture()->isNearest());
    // The default overrides were found through the model key, so the explicit ones are the same entry.
    EXPECT_EQ(explicitMaterial, linear);
    EXPECT_EQ(linear->getGeometry()->getTexture()->sidecarPaths.normal, material.normal);
    ASSERT_TRUE(otherSpelling);
    EXPECT_NE(otherSpelling, linear);
    EXPECT_EQ(otherSpelling->getGeometry()->getTexture()->sidecarPaths.normal, material.normal);
}

TEST(V2CarFilePreloader, AFailedModelIsRememberedAndReportedOnce)
{
    krtest::TempDirectory folder;
    V2CarFilePreloader preloader;
    const std::string path = (folder / "GONE.CAR").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(preloader.fetch(path, false));
    const std::string first = testing::internal::GetCapturedStdout();
    krtest::LegacyCarWriter::rigidBody().writeTo(path);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(preloader.fetch(path, false));
    const std::string second = testing::internal::GetCapturedStdout();
    EXPECT_THAT(first, HasSubstr("[CarFilePreloader] Failed to load CAR file '" + path + "': "));
    EXPECT_THAT(first, HasSubstr(" - skipping this model"));
    EXPECT_EQ(second, "");
}

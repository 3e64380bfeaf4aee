#include "platform/shell/KRTermsAcceptance.h"

#include "platform/KRPathUtilities.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class TermsAcceptance : public ::testing::Test {
protected:
    void SetUp() override { environment.set("XDG_DATA_HOME", (home / "data").string()); }

    std::filesystem::path marker() const { return KRPathUtilities::getUserDataDirectory() / "terms_accepted.json"; }

    krtest::TempDirectory home;
    krtest::ScopedEnvironment environment;
};

TEST_F(TermsAcceptance, MarkerDecidesWhetherTheGateShows)
{
    EXPECT_TRUE(KRTermsAcceptance::needsAcceptance()); // no marker
    struct Case {
        const char* content;
        bool needed;
        bool readError;
    };
    const Case cases[] = {
        {R"({"version": "2026-09-10"})", false, false},
        {R"({"acceptedAt": "x", "version": "2025-01-01"})", true, false},
        {R"({"version": 20260910})", true, false},
        {R"({"acceptedAt": "x"})", true, false},
        {R"(["2026-09-10"])", true, false},
        {R"({"version": )", true, true},
    };
    for (const Case& c : cases) {
        krtest::writeFile(marker(), c.content);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(KRTermsAcceptance::needsAcceptance(), c.needed) << c.content;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("[Terms] Could not read ") == 0, c.readError) << c.content << err;
    }
}

TEST_F(TermsAcceptance, AcceptingWritesTheMarker)
{
    ASSERT_TRUE(KRTermsAcceptance::writeMarker());
    const std::string text = krtest::readFile(marker());
    EXPECT_THAT(text, ::testing::MatchesRegex("\\{\n  \"acceptedAt\": \"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z\",\n"
                                              "  \"version\": \"2026-09-10\"\n\\}\n"));
    EXPECT_FALSE(KRTermsAcceptance::needsAcceptance());
}

TEST_F(TermsAcceptance, TermsFileIsFoundFolderByFolder)
{
    const auto install = home / "a" / "b" / "install";
    std::filesystem::create_directories(install);
    krtest::writeFile(KRPathUtilities::getUserDataDirectory() / "TERMS.txt", "user copy");
    ::testing::internal::CaptureStdout();
    auto found = KRTermsAcceptance::findTermsFile(install);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "user copy\n");

    krtest::writeFile(home / "a" / "b" / "TERMS.md", "parent md");
    found = KRTermsAcceptance::findTermsFile(install);
    EXPECT_EQ(found->path, home / "a" / "b" / "TERMS.md");

    krtest::writeFile(install / "TERMS.txt", ""); // empty: the next name is tried
    krtest::writeFile(install / "TERMS.md", "install md");
    found = KRTermsAcceptance::findTermsFile(install);
    EXPECT_EQ(found->text, "install md\n");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, ::testing::HasSubstr("[Terms] Loaded terms from " + (install / "TERMS.md").string() + "\n"));

    std::filesystem::remove_all(home / "a");
    std::filesystem::remove(KRPathUtilities::getUserDataDirectory() / "TERMS.txt");
    std::filesystem::create_directories(home / "c");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(KRTermsAcceptance::findTermsFile(home / "c"));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                ::testing::MatchesRegex("\\[Terms\\] TERMS.txt not found near .* \\(searched [0-9]+ locations\\); "
                                        "showing the built-in summary\n"));
}

TEST_F(TermsAcceptance, TextIsCleanedOfLightMarkdown)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"## Title", "Title\n"},
        {"  # Indented heading", "Indented heading\n"},
        {"###", "###\n"},
        {"###   ", "\n"},
        {"---", "\n"},
        {"--", "--\n"},
        {"a **bold** word", "a bold word\n"},
        {"a \xE2\x80\x94 b", "a - b\n"},
        {"caf\xC3\xA9", "caf  \n"},
        {"one\ntwo", "one\ntwo\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRTermsAcceptance::cleanText(c.in), c.out) << c.in;
}

} // namespace

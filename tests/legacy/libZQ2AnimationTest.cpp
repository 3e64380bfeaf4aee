// The legacy animation value type: rate, length, frames and its argument errors.
#include "legacy/libZQ2Animation.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

libZQ2::Animation::Frame frameAt(float x)
{
    return {{{x, 0.0f, 0.0f}, {x, 1.0f, 0.0f}}};
}

template <typename Error, typename Call>
std::string errorOf(Call call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.what();
    }
    return "none";
}

TEST(libZQ2AnimationTest, NewClipHasRateOneAndNoLength)
{
    const libZQ2::Animation clip;
    EXPECT_EQ(clip.getKPS(), 1u);
    EXPECT_EQ(clip.getTime(), 0.0);
    EXPECT_EQ(clip.getFrameCount(), 0u);
}

TEST(libZQ2AnimationTest, LengthIsFramesOverRateAndCopiesAreDeep)
{
    libZQ2::Animation clip;
    clip.setName("WALK");
    clip.setKPS(4);
    for (int i = 0; i < 6; ++i) {
        clip.addFrame(frameAt(static_cast<float>(i)));
    }
    EXPECT_DOUBLE_EQ(clip.getTime(), 1.5);
    EXPECT_EQ(clip.getFrame(5).positions[1], glm::vec3(5, 1, 0));

    libZQ2::Animation copy(clip);
    clip.addFrame(frameAt(9));
    clip.setName("RUN");
    EXPECT_EQ(copy.getFrameCount(), 6u);
    EXPECT_EQ(copy.getName(), "WALK");
    copy = clip;
    EXPECT_EQ(copy.getFrameCount(), 7u);
    EXPECT_EQ(copy.getName(), "RUN");
}

TEST(libZQ2AnimationTest, BadArgumentsThrowTheirMessages)
{
    libZQ2::Animation clip;
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { clip.setKPS(0); }),
              "Animation::setKPS( kps ), the argument 'kps' cannot be set to 0!");
    EXPECT_EQ(clip.getKPS(), 1u);
    EXPECT_EQ(errorOf<std::out_of_range>([&] { clip.getFrame(0); }),
              "Animation::m_frames in ::getFrame(), there are no frames!");
    clip.addFrame(frameAt(1));
    EXPECT_EQ(errorOf<std::out_of_range>([&] { clip.getFrame(1); }),
              "Animation::m_frames in ::getFrame(), the index refers to a frame beyond the max range!");
    EXPECT_EQ(clip.getFrame(0).positions.size(), 2u);
}

} // namespace

// Programs of the ray paths that must build on OpenGL, which cannot trace: the puddle reflection
// (plain, and reading the ray visibility record) and the terrain and shadow-depth programs' prepass
// variants that write each pixel's surface for the ray visibility phase. The variants that trace
// (USE_RAY_QUERY) are built for Metal only.
#include "GLTestContext.h"

#include "rhi/ShaderProgram.h"

#include <gtest/gtest.h>

TEST(RayVariantPrograms, ThePuddleAndPrepassVariantsBuild)
{
    KR_OPEN_GL(gl, 8, 8);
    const struct {
        const char* vertex;
        const char* fragment;
        const char* defines;
    } programs[] = {
        {"puddle_reflection.vs", "puddle_reflection.fs", ""},
        {"puddle_reflection.vs", "puddle_reflection.fs", "#define USE_RAY_VISIBILITY 1"},
        {"terrain_shadow_depth.vs", "terrain_shadow_depth.fs", "#define RAY_PREPASS 1"},
        {"shadow_depth.vs", "shadow_depth.fs", "#define RAY_PREPASS 1"},
        {"shadow_depth_instanced.vs", "shadow_depth.fs", "#define RAY_PREPASS 1"},
        {"shadow_depth_animated.vs", "shadow_depth.fs", "#define RAY_PREPASS 1"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(std::string(p.vertex) + " " + p.defines);
        EXPECT_NO_THROW(ShaderProgram(gl->device(), std::string("shaders/") + p.vertex,
                                      std::string("shaders/") + p.fragment, "", p.defines));
    }
}

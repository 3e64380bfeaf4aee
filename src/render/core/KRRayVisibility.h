// The ray-visibility service as model programs see it: it binds its textures and matrices to a
// program, or switches ray visibility off on one. The ray visibility phase implements it.
#pragma once

class KRRhiShaderProgram;

class KRRayVisibility {
public:
    virtual ~KRRayVisibility() = default;
    virtual void bind(KRRhiShaderProgram& program) const = 0;
    // Switches ray visibility off on the program.
    static void clear(KRRhiShaderProgram& program);
};

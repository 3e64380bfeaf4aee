// Binds the environment probe's current and previous cubes (and their blend) to a character
// program, or the fallback cube on both units when reflections are off or the probe is not ready.
#pragma once

class KREnvironmentProbe;
class KRRhiTexture;
class ShaderProgram;

void bindDinosaurEnvCubemap(ShaderProgram* program, bool reflectionsOn, const KREnvironmentProbe* probe,
                            KRRhiTexture* fallback);

#version 410 core
// A hairline core with a soft halo, added to the sky; alpha 0 leaves the scene's alpha alone.
in float across;
in float brightness;
out vec4 FragColor;

uniform vec3 boltColor = vec3(1.0, 1.28, 2.0);
uniform float boltIntensity = 10.0;

void main()
{
    float a2 = across * across;
    float core = exp(-40.0 * a2);
    float halo = exp(-4.0 * a2) * (1.0 - a2);
    FragColor = vec4(boltColor * boltIntensity * brightness * (1.6 * core + 0.25 * halo), 0.0);
}

#version 410 core
// Diffuse irradiance: the cosine-weighted hemisphere of the environment around each direction.
in vec3 localPos;
out vec4 fragColor;

uniform samplerCube environmentMap;

void main()
{
    vec3 N = normalize(vec3(localPos.x, -localPos.y, localPos.z));
    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), N));
    vec3 up = normalize(cross(N, right));
    const float step = 0.025;
    const float PI = 3.14159265;
    vec3 sum = vec3(0.0);
    float samples = 0.0;
    for (float phi = 0.0; phi < 2.0 * PI; phi += step) {
        for (float theta = 0.0; theta < 0.5 * PI; theta += step) {
            vec3 tangentSample = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
            vec3 direction = tangentSample.x * right + tangentSample.y * up + tangentSample.z * N;
            sum += texture(environmentMap, direction).rgb * cos(theta) * sin(theta);
            samples += 1.0;
        }
    }
    fragColor = vec4(PI * sum / samples, 1.0);
}

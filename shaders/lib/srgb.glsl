#ifndef KR_SRGB_INCLUDED
#define KR_SRGB_INCLUDED
// The sRGB transfer function, continued above 1.0.
vec3 krSrgbToLinear(vec3 c)
{
    vec3 low = c / 12.92;
    vec3 high = pow((c + 0.055) / 1.055, vec3(2.4));
    return mix(high, low, vec3(lessThan(c, vec3(0.04045))));
}
#endif

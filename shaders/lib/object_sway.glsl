// The wind and ground-tremor sway of a world object's vertex (model units, before its instance
// transform): per vertex the sway weight, phase and rate (aSway), per model the wind influence.
// With windStrength, tremorStrength and windInfluence at 0 the vertex stays where it is.
uniform float windStrength;
uniform vec2 windDirection;
uniform float windSpeed;
uniform float gustSpeedScale;
uniform float gustAmpScale;
uniform float windInfluence;
uniform float tremorStrength;
uniform float time;

vec3 krObjectSway(vec3 position, vec3 sway)
{
    float weight = sway.x * windInfluence;
    float gust = 1.0 + gustAmpScale * sin(time * windSpeed * gustSpeedScale + sway.y);
    float bend = windStrength * weight * gust * sin(time * windSpeed * max(sway.z, 0.1) + sway.y);
    float tremor = tremorStrength * weight * sin(time * 37.0 + position.y);
    return vec3(windDirection.x, 0.0, windDirection.y) * bend + vec3(tremor, 0.0, tremor);
}

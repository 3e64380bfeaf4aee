// A world object's far sprite: the model's baked quad (in its x-y plane) drawn twice as a cross
// fixed to the placement, the second time turned a quarter about the model's up axis, lit with
// one horizontal normal toward the camera.
uniform bool uBillboard;
uniform int uBillboardQuad;
uniform vec3 uBillboardNormal;

vec3 krSpriteCorner(vec3 quadCorner)
{
    return uBillboardQuad == 1 ? vec3(0.0, quadCorner.y, -quadCorner.x) : vec3(quadCorner.x, quadCorner.y, 0.0);
}

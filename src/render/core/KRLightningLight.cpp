#include "render/core/KRLightningLight.h"

float KRLightningLight::g_intensity = 0.0f;
glm::vec3 KRLightningLight::g_worldDir{0.0f, 1.0f, 0.0f};
glm::vec3 KRLightningLight::g_color{1.0f};

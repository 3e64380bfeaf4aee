#include "render/core/KRAirlight.h"

glm::vec3 KRAirlight::g_sunWorldDir{0.0f, 1.0f, 0.0f};
glm::vec3 KRAirlight::g_sunColor{1.0f, 1.0f, 1.0f};

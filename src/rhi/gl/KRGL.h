// The OpenGL entry points of the back end (libepoxy), each call counted by KRGLCallCounter.
// Included by the back end's sources only, never by headers.
#pragma once
#include <epoxy/gl.h>

#include "rhi/gl/KRGLCallCounter.h"
#include "KRGLCounted.h"

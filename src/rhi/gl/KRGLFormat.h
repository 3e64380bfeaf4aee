// How a KRRhiFormat is stored and uploaded in OpenGL.
#pragma once
#include "rhi/KRRhiTypes.h"

struct KRGLFormat {
    unsigned internalFormat;
    unsigned format;     // pixel format of uploads; 0 for compressed formats
    unsigned type;       // pixel type of uploads; 0 for compressed formats
    bool compressed;
};

// Unknown values, None included, behave as RGBA8.
KRGLFormat KRGLFormatFor(KRRhiFormat format);

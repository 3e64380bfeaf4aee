// The one compiled copy of tinygltf: JSON and GLB parsing and writing. Its images decode through
// the stb_image of the system library.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <stb_image_write.h>
#include <tiny_gltf.h>
#undef TINYGLTF_IMPLEMENTATION

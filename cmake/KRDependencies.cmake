# Every third-party library, as an imported target named dep::<name>.
# All of them come from Debian packages installed by scripts/setup.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(glm REQUIRED)
find_package(OpenGL REQUIRED)

function(_kr_pkg name module)
  pkg_check_modules(KRPKG_${name} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  add_library(dep::${name} ALIAS PkgConfig::KRPKG_${name})
endfunction()

_kr_pkg(glfw     glfw3)
_kr_pkg(epoxy    epoxy)
_kr_pkg(lua      lua5.4)
_kr_pkg(zip      libzip)
_kr_pkg(archive  libarchive)
_kr_pkg(zlib     zlib)
_kr_pkg(opus     opus)
_kr_pkg(sodium   libsodium)
_kr_pkg(upnp     miniupnpc)
_kr_pkg(curl     libcurl)
_kr_pkg(crypto   libcrypto)
_kr_pkg(enet     libenet)
_kr_pkg(bullet   bullet)
_kr_pkg(sdl2     sdl2)
_kr_pkg(sndfile  sndfile)
_kr_pkg(imgui    imgui)

add_library(dep::json ALIAS nlohmann_json::nlohmann_json)
add_library(dep::gl ALIAS OpenGL::GL)
add_library(dep::threads ALIAS Threads::Threads)

add_library(kr_dep_glm INTERFACE)
target_link_libraries(kr_dep_glm INTERFACE glm::glm)
target_compile_definitions(kr_dep_glm INTERFACE GLM_FORCE_RADIANS GLM_ENABLE_EXPERIMENTAL)
add_library(dep::glm ALIAS kr_dep_glm)

# Header-only libraries whose implementation is compiled once, in the area that owns it.
add_library(kr_dep_stb INTERFACE)
target_include_directories(kr_dep_stb SYSTEM INTERFACE /usr/include/stb)
add_library(dep::stb ALIAS kr_dep_stb)

add_library(kr_dep_tinygltf INTERFACE)
target_compile_definitions(kr_dep_tinygltf INTERFACE TINYGLTF_USE_CPP14 TINYGLTF_NO_INCLUDE_JSON)
target_link_libraries(kr_dep_tinygltf INTERFACE dep::json dep::stb)
add_library(dep::tinygltf ALIAS kr_dep_tinygltf)

if(KR_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Compiler, linker and cache settings shared by every target.

find_program(KR_CCACHE ccache)
if(KR_CCACHE)
  # Precompiled headers need these sloppiness settings to be cacheable; the base folder and
  # ignoring the working folder let a fresh clone elsewhere on the machine hit the same cache.
  set(_kr_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      ${KR_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_kr_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_kr_launcher})
endif()

find_program(KR_MOLD mold)
if(KR_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)
  add_link_options(-fuse-ld=mold)
elseif(KR_MOLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=mold)
endif()

# Warnings apply to our own targets only (see kr_apply_warnings), never to system headers.
set(KR_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

if(KR_SANITIZE)
  set(KR_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${KR_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Every test runs in a process of its own. A position-independent executable has the loader
  # relocate the sanitizers' large data tables at each start (half of an empty test's time), so
  # the sanitized programs are linked at a fixed address; the objects stay as they are.
  add_link_options(-no-pie)
endif()

# Unity builds: each target compiles its sources in batches, so the heavy headers and template
# instantiations they share are compiled once per batch instead of once per file (about three
# times faster from cold). Files of one target share a batch: names in their anonymous
# namespaces must differ. -DKR_UNITY_BUILD=OFF compiles file by file.
option(KR_UNITY_BUILD "Compile each target's sources in batches" ON)
set(CMAKE_UNITY_BUILD ${KR_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# Frame pointers everywhere: the crash reporter walks them.
add_compile_options(-fno-omit-frame-pointer)
# SDL2's flags define _REENTRANT; defining it everywhere keeps one precompiled header valid for all areas.
add_compile_definitions(_REENTRANT)

function(kr_apply_warnings target)
  target_compile_options(${target} PRIVATE ${KR_WARNINGS})
endfunction()

# The sanitized test build compiles and links the benchmarks only so that every change keeps them
# building; they are timed in the release build. Their own code (the benchmark files and the
# fixtures they compile) is compiled there without optimisation, debug information or sanitizer
# checks, in about half the time; the areas they link keep the build's sanitizers.
function(kr_plain_benchmarks folder)
  if(NOT KR_SANITIZE)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    target_compile_options(${target} PRIVATE -O0 -g0 -fno-sanitize=all)
  endforeach()
endfunction()

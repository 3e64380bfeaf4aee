# Counts the OpenGL calls of the OpenGL back end.
#
# kr_gl_call_counting(<target>)
#   Writes, from libepoxy's list of GL entry points, a header "KRGLCounted.h" that redefines every
#   gl* name as a call of KRGLCallCounter::note followed by the epoxy entry point, and puts it on the
#   target's include path. The back end includes it through "rhi/gl/KRGL.h" only.

function(kr_gl_call_counting target)
  find_path(KR_EPOXY_INCLUDE epoxy/gl_generated.h REQUIRED)
  set(source ${KR_EPOXY_INCLUDE}/epoxy/gl_generated.h)
  set(output ${CMAKE_BINARY_DIR}/generated/KRGLCounted.h)
  file(STRINGS ${source} defines REGEX "^#define gl[A-Za-z0-9_]+ epoxy_gl[A-Za-z0-9_]+$")
  set(text "// Generated from ${source} by cmake/KRGLCallCounting.cmake; do not edit.\n#pragma once\n")
  foreach(line IN LISTS defines)
    string(REGEX REPLACE "^#define (gl[A-Za-z0-9_]+) (epoxy_gl[A-Za-z0-9_]+)$" "\\1;\\2" pair "${line}")
    list(GET pair 0 name)
    list(GET pair 1 entry)
    string(APPEND text "#undef ${name}\n#define ${name}(...) (KRGLCallCounter::note(\"${name}\"), ${entry}(__VA_ARGS__))\n")
  endforeach()
  file(WRITE ${output}.tmp "${text}")
  file(COPY_FILE ${output}.tmp ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.tmp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()

# Builds the GLSL sources of shaders/ into the program.
#
# kr_embed_shaders(<target>)
#   Adds to <target> a generated source that defines KR::EmbeddedShaders::table(): one entry per file
#   below shaders/, keyed by its path relative to shaders/, its text in string pieces of at most 8000
#   characters. With KR_EMBED_SHADERS off the table is empty and every source is read from disk.

option(KR_EMBED_SHADERS "Build the GLSL sources of shaders/ into the program" ON)

set(KR_EMBED_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(kr_embed_shaders target)
  set(output ${CMAKE_BINARY_DIR}/generated/KREmbeddedShaderTable.cpp)
  set(sources)
  if(KR_EMBED_SHADERS)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/shaders/*)
    list(FILTER sources EXCLUDE REGEX "/\\.[^/]*$")
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DKR_SHADER_ROOT=${CMAKE_SOURCE_DIR}/shaders -DKR_SHADER_OUTPUT=${output}
            -DKR_SHADER_EMBED=${KR_EMBED_SHADERS} -P ${KR_EMBED_SHADERS_SCRIPT}
    DEPENDS ${sources} ${KR_EMBED_SHADERS_SCRIPT}
    COMMENT "Embedding shader sources"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# Script mode: writes the table.
if(CMAKE_SCRIPT_MODE_FILE AND KR_SHADER_OUTPUT)
  set(pieceLimit 8000)
  set(entries "")
  set(body "")
  set(files)
  if(KR_SHADER_EMBED)
    file(GLOB_RECURSE files RELATIVE ${KR_SHADER_ROOT} ${KR_SHADER_ROOT}/*)
    list(FILTER files EXCLUDE REGEX "(^|/)\\.[^/]*$")
    list(SORT files)
  endif()
  set(index 0)
  foreach(key IN LISTS files)
    file(READ ${KR_SHADER_ROOT}/${key} text)
    string(LENGTH "${text}" length)
    set(pieces "")
    set(offset 0)
    while(offset LESS length)
      string(SUBSTRING "${text}" ${offset} ${pieceLimit} piece)
      math(EXPR offset "${offset} + ${pieceLimit}")
      string(REPLACE "\\" "\\\\" piece "${piece}")
      string(REPLACE "\"" "\\\"" piece "${piece}")
      string(REPLACE "\r" "\\r" piece "${piece}")
      string(REPLACE "\t" "\\t" piece "${piece}")
      string(REPLACE "?" "\\?" piece "${piece}")
      string(REPLACE "\n" "\\n\"\n    \"" piece "${piece}")
      string(APPEND pieces "    \"${piece}\",\n")
    endwhile()
    string(APPEND body "const char* const source${index}[] = {\n${pieces}    nullptr};\n")
    string(APPEND entries "    {\"${key}\", source${index}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE ${KR_SHADER_OUTPUT}.tmp
"// Generated from shaders/ by cmake/KREmbedShaders.cmake; do not edit.
#include \"rhi/KREmbeddedShaders.h\"

namespace {
const char* const noPieces[] = {nullptr};
${body}} // namespace

const KR::EmbeddedShaders::Entry* KR::EmbeddedShaders::table()
{
    static const Entry entries[] = {
${entries}        {nullptr, noPieces},
    };
    return entries;
}
")
  file(COPY_FILE ${KR_SHADER_OUTPUT}.tmp ${KR_SHADER_OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${KR_SHADER_OUTPUT}.tmp)
endif()

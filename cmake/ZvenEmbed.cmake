# Asset embedding.
#
# zven_embed_directory(target dir [GENERATED name=path ...]) makes a static library whose objects hold
# every file below `dir` (and every generated name=path pair) as an element_t: an unsigned 64-bit byte
# count, the bytes, then one zero byte that the count leaves out so text assets read as C strings.
# The element name is the path relative to `dir` with '/', '.' and '-' turned into '_'
# (blocks/floor0.png -> blocks_floor0_png). The library exports <elements.h>.
function(zven_embed_directory target dir)
  cmake_parse_arguments(ARG "" "" "GENERATED" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(pairs "")
  set(deps "")
  foreach(rel ${files})
    if(rel MATCHES "(^|/)\\." OR rel MATCHES "README")
      continue()
    endif()
    string(REGEX REPLACE "[/.-]" "_" name "${rel}")
    list(APPEND pairs "${name}=${dir}/${rel}")
    list(APPEND deps "${dir}/${rel}")
  endforeach()
  foreach(pair ${ARG_GENERATED})
    list(APPEND pairs "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" path "${pair}")
    list(APPEND deps "${path}")
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_gen)
  set(listfile ${out}/elements.list)
  string(REPLACE ";" "\n" content "${pairs}")
  file(MAKE_DIRECTORY ${out})
  file(CONFIGURE OUTPUT ${listfile} CONTENT "${content}\n")
  add_custom_command(
    OUTPUT ${out}/elements.h ${out}/elements.cpp
    COMMAND zven-embed-assets ${listfile} ${out}
    DEPENDS zven-embed-assets ${listfile} ${deps}
    COMMENT "Embedding assets into ${target}"
    VERBATIM)
  add_library(${target} STATIC ${out}/elements.cpp)
  target_include_directories(${target} PUBLIC ${out} ${PROJECT_SOURCE_DIR}/src)
  set_source_files_properties(${out}/elements.cpp PROPERTIES OBJECT_DEPENDS "${deps}")
endfunction()

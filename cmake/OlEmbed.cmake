# ol_embed(target name file [APART] [DERIVED_FROM files...]): links the bytes of `file` into
# `target` under the symbol ol_embed_<name>; read it through embed.h (OL_EMBEDDED(name)). The bytes
# are followed by one NUL that is not counted in the size, so text files can be used as C strings
# too. APART keeps them 64 KiB away from any other data, for data that is seldom read: on a page
# fault the kernel also maps the cached pages around the address (a block of 64 KiB by default),
# so that reading the data beside them would make part of them resident as well.
# A file that comes from outside the project's source and binary folders is another's work, and so
# is one the build makes from such files, which DERIVED_FROM names: either is recorded on the
# target (property OL_THIRD_PARTY_EMBEDS) for the notices test (cmake/OlThirdParty.cmake).
function(ol_embed target name file)
  cmake_parse_arguments(E "APART" "" "DERIVED_FROM" ${ARGN})
  get_filename_component(abs "${file}" ABSOLUTE)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${name}.S")
  set(head "    .balign 16\n")
  set(tail "")
  if(E_APART)
    set(head "    .balign 4096\n    .skip 65536\n")
    set(tail "    .skip 65536\n")
  endif()
  file(WRITE "${asm}.in"
    "    .section .rodata.ol_embed_${name},\"a\",@progbits\n"
    "${head}"
    "    .global ol_embed_${name}_start\n"
    "    .global ol_embed_${name}_end\n"
    "ol_embed_${name}_start:\n"
    "    .incbin \"${abs}\"\n"
    "ol_embed_${name}_end:\n"
    "    .byte 0\n"
    "${tail}"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${asm}")
  ol_outside_project("${abs}" outside)
  if(outside OR E_DERIVED_FROM)
    set_property(TARGET ${target} APPEND PROPERTY OL_THIRD_PARTY_EMBEDS "${abs}")
  endif()
endfunction()

# ol_outside_project(path out): sets `out` to whether `path` lies outside the project's source and
# binary folders.
function(ol_outside_project path out)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE in_source)
  cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE in_binary)
  if(in_source OR in_binary)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

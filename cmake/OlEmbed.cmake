# ol_embed(target name file): links the bytes of `file` into `target` under the symbol
# ol_embed_<name>; read it through embed.h (OL_EMBEDDED(name)). The bytes are followed by one
# NUL that is not counted in the size, so text files can be used as C strings too.
function(ol_embed target name file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${name}.S")
  file(WRITE "${asm}.in"
    "    .section .rodata.ol_embed_${name},\"a\",@progbits\n"
    "    .balign 16\n"
    "    .global ol_embed_${name}_start\n"
    "    .global ol_embed_${name}_end\n"
    "ol_embed_${name}_start:\n"
    "    .incbin \"${abs}\"\n"
    "ol_embed_${name}_end:\n"
    "    .byte 0\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${abs}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()

# The libFuzzer targets (OL_FUZZ=ON, clang only). ol_add_fuzz_targets(LIBS libs...), called from a
# tests/CMakeLists.txt, builds every fuzz/NAME_fuzz.cpp of that folder as fuzz_NAME with the
# frame of ol-engine/tests/fuzz (fuzz.h, fuzz_main.cpp), adds it to the target ol_fuzz and
# registers the CTest test fuzz_NAME (label "fuzz"): scripts/fuzz.sh running it for
# OL_FUZZ_SECONDS seconds from its seeds. Without OL_FUZZ it does nothing.
set(OL_FUZZ_SECONDS 15 CACHE STRING "Seconds each fuzz target runs under CTest")
set(OL_FUZZ_FRAME_DIR ${PROJECT_SOURCE_DIR}/ol-engine/tests/fuzz)

if(OL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "OL_FUZZ needs clang with libFuzzer: configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # Coverage for the fuzzer in every object, the libraries included (the sanitizers are added by
  # the top CMakeLists.txt for every OL_FUZZ build).
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(ol_fuzz)
endif()

function(ol_add_fuzz_targets)
  if(NOT OL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  # The frame is compiled once for all the targets of this folder (it finds their files through
  # OL_FUZZ_SOURCE_DIR).
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "fuzz_frame_${folder}" frame)
  add_library(${frame} OBJECT ${OL_FUZZ_FRAME_DIR}/fuzz_main.cpp)
  target_include_directories(${frame} PUBLIC ${OL_FUZZ_FRAME_DIR} ${PROJECT_SOURCE_DIR}/ol-engine/tests)
  target_compile_definitions(${frame} PRIVATE OL_FUZZ_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz")
  target_link_libraries(${frame} PUBLIC ${F_LIBS})
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${name})
    set(target fuzz_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${frame})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    add_dependencies(ol_fuzz ${target})
    add_test(NAME ${target} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${name} ${OL_FUZZ_SECONDS})
    set_tests_properties(${target} PROPERTIES LABELS fuzz TIMEOUT 300
      ENVIRONMENT "OL_FUZZ_BUILD_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()

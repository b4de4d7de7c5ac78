# The fuzz targets in the test build, included by tests/CMakeLists.txt.
#
# fuzz_replay.<target>: each libFuzzer target of this folder built with a
# plain main of its own (replay_main.cpp) under the test build's compiler
# and sanitizers, fed its saved corpus and regression inputs once, as
# libFuzzer's -runs=0 would.
#
# fuzz_smoke.<target>: where clang++ with its fuzzer runtime is present, a
# 30-second run of each target (run.sh), one test per target so that
# `ctest -j` runs them side by side; the targets are built once first, in
# a folder of this build (fuzz_smoke.build).
set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(fuzz_replay_support STATIC ${FUZZ_DIR}/fuzz_support.cpp ${FUZZ_DIR}/program_generator.cpp)
target_link_libraries(fuzz_replay_support PUBLIC compiler_core)
target_include_directories(fuzz_replay_support PUBLIC ${FUZZ_DIR}/..)

set(FUZZ_TARGETS compile_bytes compile_program)
if(TARGET machines_core)
  list(APPEND FUZZ_TARGETS t3run_bytes icoderun_bytes)
endif()
foreach(target IN LISTS FUZZ_TARGETS)
  add_executable(fuzz_replay_${target} ${FUZZ_DIR}/${target}.cpp ${FUZZ_DIR}/replay_main.cpp)
  target_link_libraries(fuzz_replay_${target} PRIVATE fuzz_replay_support)
  if(TARGET machines_core)
    target_link_libraries(fuzz_replay_${target} PRIVATE machines_core)
  endif()
  set(inputs "")
  foreach(folder corpus regressions)
    if(EXISTS ${FUZZ_DIR}/${folder}/${target})
      list(APPEND inputs ${FUZZ_DIR}/${folder}/${target})
    endif()
  endforeach()
  add_test(NAME fuzz_replay.${target} COMMAND fuzz_replay_${target} ${inputs})
  set_tests_properties(fuzz_replay.${target} PROPERTIES TIMEOUT 600)
endforeach()
if(TARGET machines_core)
  target_compile_definitions(fuzz_replay_compile_program PRIVATE FUZZ_WITH_MACHINES)
endif()

find_program(COMPILE_CLANGXX clang++)
if(COMPILE_CLANGXX)
  set(smoke_env "FUZZ_BUILD_DIR=${CMAKE_BINARY_DIR}/fuzz-smoke")
  add_test(NAME fuzz_smoke.build COMMAND bash ${FUZZ_DIR}/run.sh --build-only)
  set_tests_properties(fuzz_smoke.build PROPERTIES ENVIRONMENT "${smoke_env}" TIMEOUT 900
                       FIXTURES_SETUP fuzz_smoke_targets)
  foreach(target IN LISTS FUZZ_TARGETS)
    add_test(NAME fuzz_smoke.${target} COMMAND bash ${FUZZ_DIR}/run.sh 30 ${target})
    set_tests_properties(fuzz_smoke.${target} PROPERTIES ENVIRONMENT "${smoke_env};FUZZ_SKIP_BUILD=1" TIMEOUT 300
                         FIXTURES_REQUIRED fuzz_smoke_targets)
  endforeach()
endif()

# libFuzzer harnesses (clang only; the `fuzz` preset). Included by CMakeLists.txt in place of
# the tests: a fuzz build makes the fuzzers, their seed corpora and a short CTest for each.
set(TRICKBOX_FUZZERS loader questions script store)
set(TRICKBOX_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzzer runs as a CTest")
set(_corpus ${CMAKE_BINARY_DIR}/corpus)

add_executable(make_seeds ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_link_libraries(make_seeds PRIVATE trickbox_core)
# Seeds are made from the files in the repository at build time, never committed.
file(GLOB_RECURSE _seed_inputs CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/content/*.json ${CMAKE_SOURCE_DIR}/content/*.txt
  ${CMAKE_SOURCE_DIR}/tests/content/*.json ${CMAKE_SOURCE_DIR}/tests/content/*.txt)
add_custom_command(OUTPUT ${_corpus}/.stamp
  COMMAND make_seeds ${_corpus}/seeds ${CMAKE_SOURCE_DIR}/content ${CMAKE_SOURCE_DIR}/tests/content
  COMMAND ${CMAKE_COMMAND} -E touch ${_corpus}/.stamp
  DEPENDS make_seeds ${_seed_inputs}
  COMMENT "Fuzz seed corpora from content/")
add_custom_target(fuzz_seeds ALL DEPENDS ${_corpus}/.stamp)

enable_testing()
foreach(f ${TRICKBOX_FUZZERS})
  add_executable(fuzz_${f} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${f}.cpp)
  target_link_libraries(fuzz_${f} PRIVATE trickbox_core)
  target_link_options(fuzz_${f} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${f} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  # New finds go to a working corpus beside the seeds, so a rebuild keeps what was learnt.
  add_test(NAME fuzz_${f} COMMAND sh -c
    "mkdir -p ${_corpus}/${f} ${_corpus}/crashes && exec $<TARGET_FILE:fuzz_${f}> -max_total_time=${TRICKBOX_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix=${_corpus}/crashes/${f}- ${_corpus}/${f} ${_corpus}/seeds/${f}")
  math(EXPR _limit "${TRICKBOX_FUZZ_SECONDS} + 300")
  set_tests_properties(fuzz_${f} PROPERTIES TIMEOUT ${_limit}
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy")
endforeach()
if(TARGET trickbox)
  set_target_properties(trickbox PROPERTIES EXCLUDE_FROM_ALL ON)  # not needed to fuzz
endif()

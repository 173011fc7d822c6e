# The kill test: the real binary killed with SIGKILL at random and at chosen moments on one
# data folder, the store checked after every kill. `make killtest` runs the full 200 kills.
# Not in the sanitizer build: the store's durability is the same there, and it would only
# make the suite slower.
if(NOT TRICKBOX_SANITIZE AND TARGET trickbox)
  add_executable(trickbox_killtest ${CMAKE_SOURCE_DIR}/tools/killtest.cpp)
  target_link_libraries(trickbox_killtest PRIVATE trickbox_core)
  set_target_properties(trickbox_killtest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME KillTest.Short
    COMMAND trickbox_killtest --binary $<TARGET_FILE:trickbox> --kills 20 --seed 7)
  set_tests_properties(KillTest.Short PROPERTIES TIMEOUT 120 RUN_SERIAL FALSE)
endif()

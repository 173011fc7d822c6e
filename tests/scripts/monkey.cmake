# The monkey on the real game (the sanitizer build runs these too): bounded runs that must visit
# every level with every invariant holding, and a planted fault it must catch and replay exactly.
set(_mk ${CMAKE_BINARY_DIR}/monkey-out)
set(_mkbin "$<TARGET_FILE:trickbox>")
file(MAKE_DIRECTORY ${_mk})

# One bounded run per ads mode; "N of N levels visited" proves every level was reached. Every
# 10th gesture goes home and wins a level not yet won, so each run is sized to the play order.
file(STRINGS ${CMAKE_SOURCE_DIR}/content/levels/order.txt _mklevels REGEX "[^ \t]")
list(LENGTH _mklevels _mkcount)
math(EXPR _mkok "${_mkcount} * 10 + 200")
math(EXPR _mkshort "${_mkcount} * 10 + 50")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/levels/order.txt)
foreach(run "ok|--seed 11|${_mkok}" "flaky|--seed 12 --ads flaky|${_mkshort}" "offline|--seed 13 --offline|${_mkshort}")
  string(REPLACE "|" ";" run "${run}")
  list(GET run 0 name)
  list(GET run 1 flags)
  list(GET run 2 count)
  add_test(NAME monkey_${name} COMMAND sh -c
    "rm -rf ${_mk}/${name} && out=$(${_mkbin} --headless --monkey ${count} --monkey-every 10 ${flags} --data-dir ${_mk}/${name} --monkey-script ${_mk}/${name}-failure.json 2>&1); rc=$?; printf '%s\\n' \"$out\" | grep -v '^\\[info\\]'; test $rc -eq 0 && printf '%s\\n' \"$out\" | grep -Eq 'monkey: [0-9]+ gestures, ([0-9]+) of \\1 levels visited.*, 0 failures'")
  set_tests_properties(monkey_${name} PROPERTIES TIMEOUT 300
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;UBSAN_OPTIONS=abort_on_error=1:print_stacktrace=1")
endforeach()

# A level whose solution cannot win: the monkey reports it with the seed and the gesture, and
# its script replays to the very same scene.
set(_planted "--content ${CMAKE_SOURCE_DIR}/tests/content/monkey --content ${CMAKE_SOURCE_DIR}/tests/content --seed 3")
add_test(NAME monkey_catches_unwinnable_level COMMAND sh -c
  "rm -rf ${_mk}/planted ${_mk}/planted.json && out=$(${_mkbin} --headless ${_planted} --monkey 20 --monkey-every 5 --data-dir ${_mk}/planted --monkey-script ${_mk}/planted.json --dump-scene ${_mk}/planted-monkey.json 2>&1); rc=$?; printf '%s\\n' \"$out\" | grep -v '^\\[info\\]'; test $rc -eq 1 && printf '%s\\n' \"$out\" | grep -Eq 'FAILED after gesture [0-9]+ \\(seed 3\\): level 2 \\(levels/monkey_unwinnable\\) is not won by its solution' && printf '%s\\n' \"$out\" | grep -q -- '--play ${_mk}/planted.json'")
add_test(NAME monkey_failure_replays COMMAND sh -c
  "rm -rf ${_mk}/replay && out=$(${_mkbin} --headless ${_planted} --data-dir ${_mk}/replay --play ${_mk}/planted.json --dump-scene ${_mk}/planted-replay.json 2>&1); rc=$?; printf '%s\\n' \"$out\" | grep -v '^\\[info\\]'; test $rc -eq 1 && printf '%s\\n' \"$out\" | grep -q 'saw no hand-over' && cmp ${_mk}/planted-monkey.json ${_mk}/planted-replay.json")
set_tests_properties(monkey_catches_unwinnable_level PROPERTIES FIXTURES_SETUP monkey_planted)
set_tests_properties(monkey_failure_replays PROPERTIES FIXTURES_REQUIRED monkey_planted)

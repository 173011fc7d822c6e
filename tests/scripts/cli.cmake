# Command-line runs of the real binary. Included by CMakeLists.txt at configure time; run as
# `cmake -DCHECK=png|dump -DFILE=... -P cli.cmake` it checks a file such a run wrote.
if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${FILE}")
    message(FATAL_ERROR "${FILE} was not written")
  endif()
  if(CHECK STREQUAL "png")
    file(READ "${FILE}" magic LIMIT 8 HEX)
    file(SIZE "${FILE}" size)
    if(NOT magic STREQUAL "89504e470d0a1a0a" OR size LESS 1000)
      message(FATAL_ERROR "${FILE} is not a PNG image (${size} bytes)")
    endif()
    if(DEFINED WIDTH)
      # The header's width and height, big-endian, right after the chunk's length and name.
      file(READ "${FILE}" w LIMIT 4 OFFSET 16 HEX)
      file(READ "${FILE}" h LIMIT 4 OFFSET 20 HEX)
      math(EXPR w "0x${w}")
      math(EXPR h "0x${h}")
      if(NOT w EQUAL WIDTH OR NOT h EQUAL HEIGHT)
        message(FATAL_ERROR "${FILE} is ${w} x ${h}, expected ${WIDTH} x ${HEIGHT}")
      endif()
    endif()
  elseif(CHECK STREQUAL "dump")
    file(READ "${FILE}" doc)
    string(JSON count ERROR_VARIABLE err LENGTH "${doc}" nodes)
    if(err)
      message(FATAL_ERROR "${FILE}: not a scene dump: ${err}")
    endif()
    if(count LESS 10)
      message(FATAL_ERROR "${FILE}: only ${count} nodes")
    endif()
    foreach(key path name live activeSelf position bounds sprite text behaviours)
      string(JSON kind ERROR_VARIABLE err TYPE "${doc}" nodes 0 ${key})
      if(err)
        message(FATAL_ERROR "${FILE}: the first node has no \"${key}\"")
      endif()
    endforeach()
    string(JSON path GET "${doc}" nodes 0 path)
    if(NOT path STREQUAL "${ROOT}")
      message(FATAL_ERROR "${FILE}: first node is \"${path}\", expected \"${ROOT}\"")
    endif()
  endif()
  return()
endif()

set(_scenes ${CMAKE_SOURCE_DIR}/tests/content/scenes)
set(_out ${CMAKE_BINARY_DIR}/cli-out)
set(_data "--data-dir ${_out}/data")
set(_bin "$<TARGET_FILE:trickbox>")
file(MAKE_DIRECTORY ${_out})

# A run of trickbox ARGS that must exit with CODE and print something matching the grep pattern.
function(trickbox_cli_test name code pattern args)
  add_test(NAME ${name} COMMAND sh -c
    "out=$(${_bin} ${args} 2>&1); rc=$?; printf '%s\\n' \"$out\"; test $rc -eq ${code} && printf '%s\\n' \"$out\" | grep -Eq -- '${pattern}'")
endfunction()

trickbox_cli_test(cli_help 0 "usage: trickbox" "--help")
trickbox_cli_test(cli_bad_option 2 "unknown option --frobnicate" "--frobnicate")
# Values that would run nothing, or the wrong content, and report success.
trickbox_cli_test(cli_seconds_bound 2 "--seconds is at most 86400" "--headless --seconds 1e300 ${_data}")
trickbox_cli_test(cli_content_missing 2 "--content ${_out}/no-such-folder: no such folder"
  "--headless --content ${_out}/no-such-folder --frames 1 ${_data}")

# The whole loop for 900 frames; the sanitizer build runs this too.
add_test(NAME cli_headless_empty
         COMMAND trickbox --headless --scene ${_scenes}/empty.json --frames 900 --data-dir ${_out}/data)

add_test(NAME cli_screenshot COMMAND sh -c
  "rm -f ${_out}/showcase.png && ${_bin} --headless --scene ${_scenes}/showcase.json --frames 30 --screenshot ${_out}/showcase.png ${_data}")
add_test(NAME cli_screenshot_check
         COMMAND ${CMAKE_COMMAND} -DCHECK=png -DFILE=${_out}/showcase.png -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(cli_screenshot PROPERTIES FIXTURES_SETUP cli_shot)
set_tests_properties(cli_screenshot_check PROPERTIES FIXTURES_REQUIRED cli_shot)

add_test(NAME cli_dump_stdout COMMAND sh -c
  "${_bin} --headless --scene ${_scenes}/showcase.json --frames 5 --dump-scene - ${_data} > ${_out}/dump.json")
add_test(NAME cli_dump_check
         COMMAND ${CMAKE_COMMAND} -DCHECK=dump -DFILE=${_out}/dump.json -DROOT=Showcase -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(cli_dump_stdout PROPERTIES FIXTURES_SETUP cli_dump)
set_tests_properties(cli_dump_check PROPERTIES FIXTURES_REQUIRED cli_dump)

# --size: the frame and the screenshot have that many pixels, headless and windowed.
add_test(NAME cli_size_headless COMMAND sh -c
  "rm -f ${_out}/size.png && ${_bin} --headless --size 1440x2560 --scene ${_scenes}/showcase.json --frames 5 --screenshot ${_out}/size.png ${_data}")
add_test(NAME cli_size_headless_check
         COMMAND ${CMAKE_COMMAND} -DCHECK=png -DFILE=${_out}/size.png -DWIDTH=1440 -DHEIGHT=2560 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(cli_size_headless PROPERTIES FIXTURES_SETUP cli_size)
set_tests_properties(cli_size_headless_check PROPERTIES FIXTURES_REQUIRED cli_size)
add_test(NAME cli_size_window COMMAND sh -c
  "rm -f ${_out}/size_window.png && ${_bin} --size 540x960 --scene ${_scenes}/showcase.json --frames 5 --screenshot ${_out}/size_window.png ${_data}")
add_test(NAME cli_size_window_check
         COMMAND ${CMAKE_COMMAND} -DCHECK=png -DFILE=${_out}/size_window.png -DWIDTH=540 -DHEIGHT=960 -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(cli_size_window PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
                     FIXTURES_SETUP cli_size_win TIMEOUT 30)
set_tests_properties(cli_size_window_check PROPERTIES FIXTURES_REQUIRED cli_size_win)
foreach(bad 720 0x1280 720x 720x1280x2 9000x100 axb)
  trickbox_cli_test(cli_size_bad_${bad} 2 "--size needs WIDTHxHEIGHT" "--headless --size ${bad}")
endforeach()

# Gesture scripts: 0 when every expectation holds, 1 when one fails, 2 for a bad script.
trickbox_cli_test(cli_play_pass 0 "" "--headless --scene ${_scenes}/showcase.json --play ${_scenes}/showcase_pass.json ${_data}")
trickbox_cli_test(cli_play_scene_step 0 "" "--headless --play ${_scenes}/scene_step.json ${_data}")
trickbox_cli_test(cli_play_fail 1 "step 2 .*goodbye.*saw \\\"hello\\\""
  "--headless --scene ${_scenes}/showcase.json --play ${_scenes}/showcase_fail.json ${_data}")
trickbox_cli_test(cli_play_bad 2 "no node named \\\"NoSuchNode\\\""
  "--headless --scene ${_scenes}/showcase.json --play ${_scenes}/showcase_bad.json ${_data}")

# No display: one line saying how to run headless, exit 1.
add_test(NAME cli_no_display COMMAND sh -c
  "out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${_bin} --scene ${_scenes}/empty.json ${_data}); rc=$?; echo \"$out\"; test $rc -eq 1 && test \"$out\" = 'trickbox: no display found; run headless instead: build/trickbox --headless --seconds 5 --screenshot out.png'")

# The window loop itself, on SDL's offscreen video driver.
add_test(NAME cli_window_offscreen COMMAND sh -c
  "rm -f ${_out}/window.png && ${_bin} --scene ${_scenes}/showcase.json --frames 20 --screenshot ${_out}/window.png ${_data}")
add_test(NAME cli_window_offscreen_check
         COMMAND ${CMAKE_COMMAND} -DCHECK=png -DFILE=${_out}/window.png -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(cli_window_offscreen PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
                     FIXTURES_SETUP cli_window TIMEOUT 30)
set_tests_properties(cli_window_offscreen_check PROPERTIES FIXTURES_REQUIRED cli_window)

# Every level's solution in play order, through the shell, headless.
add_test(NAME cli_autoplay_headless COMMAND sh -c
  "rm -rf ${_out}/autoplay-data && ${_bin} --headless --autoplay --data-dir ${_out}/autoplay-data")
set_tests_properties(cli_autoplay_headless PROPERTIES TIMEOUT 120)

# The framework's own proving level, chosen through the shell of the real main scene.
trickbox_cli_test(cli_play_proving_level 0 ""
  "--headless --content ${CMAKE_SOURCE_DIR}/tests/content --play ${CMAKE_SOURCE_DIR}/tests/content/levels/drag_solution.json --data-dir ${_out}/proving-data")

# The web build (make web): engine, game and content as a page, with Debian's Emscripten and
# the libraries tools/web-deps.sh builds from Debian's sources into TRICKBOX_WEB_PREFIX.
set(TRICKBOX_WEB_PREFIX "" CACHE PATH "Libraries built for the web by tools/web-deps.sh")
set(TRICKBOX_WEB_EMOJI "" CACHE FILEPATH "The emoji pack (trickbox_emoji_pack of the desktop build)")
set(P ${TRICKBOX_WEB_PREFIX})
if(NOT EXISTS ${P}/lib/libSDL2.a)
  message(FATAL_ERROR "No web libraries in \"${P}\": make web builds them (tools/web-deps.sh)")
endif()

file(GLOB_RECURSE TRICKBOX_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/engine/*.cpp
  ${CMAKE_SOURCE_DIR}/game/*.cpp)
add_executable(trickbox app/main.cpp app/web_page.cpp ${TRICKBOX_SOURCES})
set_source_files_properties(${CMAKE_SOURCE_DIR}/game/erase/pixel_kernels.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
# emcc always adds its own SDL 1.2 headers; SDL2's must be found first, or <SDL.h> means 1.2.
target_include_directories(trickbox BEFORE PRIVATE ${P}/include/SDL2 ${P}/include ${CMAKE_SOURCE_DIR})
target_compile_definitions(trickbox PRIVATE TRICKBOX_CONTENT_DIR="/content" TRICKBOX_TEST_CONTENT_DIR="/content")
# The engine reports faults by exception; the toolchain leaves catching them off unless asked.
target_compile_options(trickbox PRIVATE -fexceptions)
target_link_libraries(trickbox PRIVATE
  ${P}/lib/libSDL2_ttf.a ${P}/lib/libfreetype.a ${P}/lib/libSDL2_image.a ${P}/lib/libpng16.a
  ${P}/lib/libSDL2_mixer.a ${P}/lib/libSDL2.a ${P}/lib/libbox2d.a ${P}/lib/libsqlite3.a ${P}/lib/libz.a)

# What the page carries: the content at the path the game looks in and the text fonts where the
# desktop finds them; the emoji art is a file of its own beside it (emoji.json). The colour
# emoji font (11 MB) stays out: the art comes from the SVGs, and the font only marks emoji
# inside a text, which no text of the content has.
set(fonts /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
# (SHELL: keeps each flag with its value; CMake would merge the repeated flags.)
set(packed "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content")
foreach(f ${fonts})
  list(APPEND packed "SHELL:--preload-file ${f}@${f}")
endforeach()
target_link_options(trickbox PRIVATE
  -fexceptions -O2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,addRunDependency,removeRunDependency
  # The socket emulation needs these two from libc, which this toolchain does not pull in itself.
  -sEXPORTED_FUNCTIONS=_main,_htons,_ntohs
  # HTML output at -O1 and above breaks unless the page is left as written.
  -sMINIFY_HTML=0
  --shell-file ${CMAKE_SOURCE_DIR}/web/shell.html
  --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js
  ${packed})
# The content is packed at link time: a changed file links again.
file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
set_target_properties(trickbox PROPERTIES OUTPUT_NAME index SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/shell.html;${CMAKE_SOURCE_DIR}/web/pre.js;${content_files}")
if(TRICKBOX_WEB_EMOJI)
  add_custom_command(TARGET trickbox POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${TRICKBOX_WEB_EMOJI} ${CMAKE_BINARY_DIR}/emoji.json)
endif()

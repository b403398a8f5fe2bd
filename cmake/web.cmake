# The web build (GW_PLATFORM=web, built with emscripten: ./build-web.sh): the web backend
# for the game, a page with its data preloaded, and the headless backend for the tests,
# which run under Node.js. One thread: no SharedArrayBuffer, so the page needs no
# cross-origin isolation (RENDER_THREADS=0 finds one processor here). The renderer's SSE2
# spans go through emscripten's SSE2 headers onto WebAssembly SIMD. The demo world comes
# from a Linux build (GW_WEB_RUN_DIR), as for Windows.
set(GW_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
# DWARF would make the module several times larger; the page has no debugger for it.
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(CMAKE_C_FLAGS_RELEASE "-O2")
add_compile_options(-msimd128 -msse2)
target_compile_options(gloamwick_core PUBLIC -msimd128 -msse2)
target_compile_options(gloamwick_core PRIVATE "SHELL:-include ${GW_WEB_DIR}/sse2_exact.h")

# The POSIX file calls work on the page's in-memory file system; the desktops' own loop
# stays out (the page runs it). Sounds go through our own RIFF reader, as on Windows.
file(GLOB GW_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/common/*.cpp)
list(FILTER GW_COMMON_SOURCES EXCLUDE REGEX ".*/own_loop\\.cpp$")
set(GW_WEB_WAV ${CMAKE_SOURCE_DIR}/src/platform/win32/win32_wav.cpp)

# The tests' backend: headless, with the page's PNG images absent (a test decoding one
# gets the decoder's refusal) and the desktops' loop.
file(GLOB GW_HEADLESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/headless/*.cpp)
add_library(platform_headless STATIC ${GW_HEADLESS_SOURCES} ${GW_COMMON_SOURCES} ${GW_WEB_WAV}
            ${CMAKE_SOURCE_DIR}/src/platform/common/own_loop.cpp ${GW_WEB_DIR}/node_png.cpp)
target_include_directories(platform_headless PUBLIC ${CMAKE_SOURCE_DIR}/src)

set(GW_WEB_RUN_DIR "" CACHE PATH "A Linux build's run directory with gloamwick_data, preloaded into the page")
set(GW_WEB_EXTRA_DIR "" CACHE PATH "A directory preloaded at the page's root beside gloamwick_data (settings.ini, demos/)")

if(GW_GAME)
  file(GLOB GW_WEB_SOURCES CONFIGURE_DEPENDS ${GW_WEB_DIR}/*.cpp)
  list(FILTER GW_WEB_SOURCES EXCLUDE REGEX ".*/node_png\\.cpp$")
  add_library(platform_web STATIC ${GW_WEB_SOURCES} ${GW_COMMON_SOURCES} ${GW_WEB_WAV})
  target_include_directories(platform_web PUBLIC ${CMAKE_SOURCE_DIR}/src)
  add_executable(gloamwick ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
  target_link_libraries(gloamwick gloamwick_core platform_web gloamwick_core platform_web)
  set_target_properties(gloamwick PROPERTIES SUFFIX ".html")
  set(GW_WEB_LINK
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sTOTAL_STACK=8388608
    -sENVIRONMENT=web -sMINIFY_HTML=0 -sEXPORTED_FUNCTIONS=_main,_WebAudioFill
    -sEXPORTED_RUNTIME_METHODS=callMain,FS,UTF8ToString
    "SHELL:--js-library ${GW_WEB_DIR}/web_library.js" "SHELL:--pre-js ${GW_WEB_DIR}/web_pre.js"
    "SHELL:--shell-file ${GW_WEB_DIR}/shell.html")
  if(GW_WEB_RUN_DIR)
    list(APPEND GW_WEB_LINK "SHELL:--preload-file ${GW_WEB_RUN_DIR}/gloamwick_data@/gloamwick_data")
  endif()
  if(GW_WEB_EXTRA_DIR)
    list(APPEND GW_WEB_LINK "SHELL:--preload-file ${GW_WEB_EXTRA_DIR}/settings.ini@/settings.ini")
    if(EXISTS ${GW_WEB_EXTRA_DIR}/demos)
      list(APPEND GW_WEB_LINK "SHELL:--preload-file ${GW_WEB_EXTRA_DIR}/demos@/demos")
    endif()
  endif()
  target_link_options(gloamwick PRIVATE ${GW_WEB_LINK})
  set_property(TARGET gloamwick APPEND PROPERTY LINK_DEPENDS
    ${GW_WEB_DIR}/web_library.js ${GW_WEB_DIR}/web_pre.js ${GW_WEB_DIR}/shell.html)
endif()

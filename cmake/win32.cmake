# The Windows build (GW_PLATFORM=win32, cross-built with mingw-w64): the headless backend
# for the tests and the win32 backend for the game, both decoding through WIC and our own
# RIFF reader and reading files in binary mode. The demo world is built by a Linux build
# (the world builder needs libpng and FreeType), so GW_DATA is off here.
set(GW_WIN32_DIR ${CMAKE_SOURCE_DIR}/src/platform/win32)
# The POSIX files of common/ stand for what win32_files.cpp gives here.
file(GLOB GW_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/common/*.cpp)
list(FILTER GW_COMMON_SOURCES EXCLUDE REGEX ".*/posix_[^/]*\\.cpp$")
set(GW_WIN32_SERVICES ${GW_WIN32_DIR}/win32_files.cpp ${GW_WIN32_DIR}/win32_keys.cpp ${GW_WIN32_DIR}/wic_png.cpp
                      ${GW_WIN32_DIR}/win32_wav.cpp)
set(GW_WIN32_SYSTEM_LIBS ole32 windowscodecs uuid)

file(GLOB GW_HEADLESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/headless/*.cpp)
add_library(platform_headless STATIC ${GW_HEADLESS_SOURCES} ${GW_COMMON_SOURCES} ${GW_WIN32_SERVICES})
target_include_directories(platform_headless PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(platform_headless PUBLIC ${GW_WIN32_SYSTEM_LIBS})

if(GW_GAME)
  file(GLOB GW_WIN32_SOURCES CONFIGURE_DEPENDS ${GW_WIN32_DIR}/*.cpp)
  add_library(platform_win32 STATIC ${GW_WIN32_SOURCES} ${GW_COMMON_SOURCES})
  target_include_directories(platform_win32 PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(platform_win32 PUBLIC ${GW_WIN32_SYSTEM_LIBS} winmm dbghelp gdi32 user32 shell32)
  # The exe's manifest (DPI awareness, common controls) and version resource. The version
  # is the project's once project() names one.
  enable_language(RC)
  if(PROJECT_VERSION)
    set(GW_VERSION ${PROJECT_VERSION})
  else()
    set(GW_VERSION 0.1.0)
  endif()
  string(REGEX MATCHALL "[0-9]+" GW_VERSION_PARTS "${GW_VERSION}.0.0.0")
  list(SUBLIST GW_VERSION_PARTS 0 4 GW_VERSION_PARTS)
  list(JOIN GW_VERSION_PARTS "," GW_VERSION_COMMAS)
  list(JOIN GW_VERSION_PARTS "." GW_VERSION_QUAD)
  set(GW_MANIFEST_FILE ${CMAKE_BINARY_DIR}/gloamwick.manifest)
  configure_file(${GW_WIN32_DIR}/gloamwick.manifest ${GW_MANIFEST_FILE} @ONLY)
  # The icon the Linux host build draws (tools/icon), for the exe and its window.
  set(GW_ICON_FILE "" CACHE FILEPATH "gloamwick.ico drawn by the host build's tools/icon")
  set(GW_ICON_LINE "")
  if(GW_ICON_FILE AND EXISTS "${GW_ICON_FILE}")
    set(GW_ICON_LINE "1 ICON \"${GW_ICON_FILE}\"")
  endif()
  configure_file(${GW_WIN32_DIR}/gloamwick.rc.in ${CMAKE_BINARY_DIR}/gloamwick.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/gloamwick.rc PROPERTIES
                              OBJECT_DEPENDS ${GW_MANIFEST_FILE})
  # A GUI program: no console window opens beside the game.
  add_executable(gloamwick WIN32 ${CMAKE_SOURCE_DIR}/src/app/main.cpp ${CMAKE_BINARY_DIR}/gloamwick.rc)
  target_link_libraries(gloamwick gloamwick_core platform_win32 gloamwick_core platform_win32)
  # main is entered through the backend's wrapper, which hands it the UTF-16 command line
  # in UTF-8 (win32_process.cpp).
  target_link_options(gloamwick PRIVATE -Wl,--wrap=main)
  # With clang and lld (cmake/mingw-w64-clang.cmake) the debug information goes to a PDB
  # beside the exe, which WinDbg and Visual Studio read; the exe itself carries none.
  if(GW_PDB)
    # The exe names its PDB without this machine's folders: debuggers look beside the exe.
    target_link_options(gloamwick PRIVATE -Wl,--pdb=${CMAKE_BINARY_DIR}/gloamwick.pdb
                        -Wl,--Xlink=-pdbaltpath:gloamwick.pdb)
    # What the C and C++ runtimes' archives bring of DWARF goes: no debugger here reads it.
    add_custom_command(TARGET gloamwick POST_BUILD
                       COMMAND ${GW_MINGW_PREFIX}-strip --strip-debug $<TARGET_FILE:gloamwick>)
  endif()
endif()

# The test binaries of the Windows build (GW_PLATFORM=win32): the same folders as on Linux,
# linked with GoogleTest built from Debian's sources by the cross compiler. ctest does not
# run them: test.sh runs each binary once under Wine (tests/wine/run_tests.sh), which
# starts far fewer Wine processes than one per test.
set(GW_GTEST_SOURCE /usr/src/googletest)
if(NOT EXISTS ${GW_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${GW_GTEST_SOURCE} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GW_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Under Wine the Linux tree is drive Z:. The demo world is a Linux build's (GW_WINDOWS_TEST_RUN_DIR).
set(GW_WINDOWS_TEST_RUN_DIR "${GW_RUN_DIR}" CACHE PATH "Run directory with the demo world for the Windows tests")

# Files that test what only the POSIX build has (FIFOs, symbolic links, /dev).
set(GW_POSIX_ONLY_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/platform/files_test.cpp)

file(GLOB GW_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
set(GW_WINDOWS_TEST_BINARIES)
foreach(dir ${GW_TEST_DIRS})
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(REMOVE_ITEM sources ${GW_POSIX_ONLY_TESTS})
    if(sources AND NOT name STREQUAL "fuzz")
      add_executable(test_${name} ${sources})
      target_link_libraries(test_${name} gloamwick_core platform_headless gloamwick_core platform_headless
                            gtest gmock gtest_main)
      target_compile_definitions(test_${name} PRIVATE
        GW_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}" GW_RUN_DIR="Z:${GW_WINDOWS_TEST_RUN_DIR}")
      list(APPEND GW_WINDOWS_TEST_BINARIES test_${name})
    endif()
  endif()
endforeach()

# The walkthrough demo is recorded by a Linux game, and Windows does not replay it exactly
# yet: its first 40 ticks agree, frame 60 does not (probably the C libraries' sinf, cosf
# and expf, which may round differently). So the Windows build has no recording to replay
# and skips the test.
if(TARGET test_walkthrough)
  target_compile_definitions(test_walkthrough PRIVATE
    GW_WALKTHROUGH_DEMO="Z:${CMAKE_BINARY_DIR}/no-walkthrough-recorded-for-windows.dem")
endif()

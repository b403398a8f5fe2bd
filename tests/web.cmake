# The test binaries of the web build (GW_PLATFORM=web): the same folders as on Linux, built
# with GoogleTest from Debian's sources by emscripten, each a .js that Node.js runs with the
# host's files (NODERAWFS). ctest does not run them: test.sh runs each once under Node.js
# (tests/web/run_tests.sh). Images need the page's decoder, so what decodes a PNG (the
# textures, the golden pictures, the demo world) is left to the page's end-to-end test;
# and there is one thread, so the worker pool's own tests stay on the desktops.
set(GW_GTEST_SOURCE /usr/src/googletest)
if(NOT EXISTS ${GW_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${GW_GTEST_SOURCE} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${GW_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The demo world and the shipped settings of the host build's tests.
get_filename_component(GW_WEB_HOST_BUILD "${GW_WEB_RUN_DIR}" DIRECTORY)
set(GW_RUN_DIR ${GW_WEB_HOST_BUILD}/test-run)
# Folders and files that need libpng or libsndfile of their own, or the demo world's images.
set(GW_WEB_SKIPPED_FOLDERS render fuzz web)
set(GW_WEB_SKIPPED_TESTS content/sound_test.cpp)

file(GLOB GW_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
foreach(dir ${GW_TEST_DIRS})
  if(IS_DIRECTORY ${dir})
    get_filename_component(name ${dir} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(skipped ${GW_WEB_SKIPPED_TESTS})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${skipped})
    endforeach()
    if(sources AND NOT name IN_LIST GW_WEB_SKIPPED_FOLDERS)
      add_executable(test_${name} ${sources})
      target_link_libraries(test_${name} gloamwick_core platform_headless gloamwick_core platform_headless
                            gtest gmock gtest_main)
      target_compile_definitions(test_${name} PRIVATE
        GW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GW_RUN_DIR="${GW_RUN_DIR}")
      target_link_options(test_${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                          -sTOTAL_STACK=8388608 -sEXIT_RUNTIME=1)
    endif()
  endif()
endforeach()

# No recording of the walkthrough is played here: the page's end-to-end test plays it.
if(TARGET test_walkthrough)
  target_compile_definitions(test_walkthrough PRIVATE
    GW_WALKTHROUGH_DEMO="${CMAKE_BINARY_DIR}/no-walkthrough-recorded-for-the-web.dem")
endif()

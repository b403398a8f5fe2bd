# Cross-building the Windows game on Debian with clang and lld for the mingw-w64 target,
# on the sysroot and C++ library of g++-mingw-w64-x86-64-posix. Unlike the mingw g++, this
# writes debug information as CodeView into a PDB beside the exe, which WinDbg and Visual
# Studio read (GW_PDB below). Use with
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-clang.cmake -DGW_PLATFORM=win32 ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GW_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${GW_MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${GW_MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${GW_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GW_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# clang finds the mingw headers and libraries but not g++'s C++ library of the posix
# thread model: its headers and its folder are named here.
file(GLOB GW_MINGW_GCC_DIRS LIST_DIRECTORIES true /usr/lib/gcc/${GW_MINGW_PREFIX}/*-posix)
list(SORT GW_MINGW_GCC_DIRS)
list(GET GW_MINGW_GCC_DIRS -1 GW_MINGW_GCC)
set(GW_MINGW_CXX_INCLUDES
    "-nostdinc++ -isystem ${GW_MINGW_GCC}/include/c++ -isystem ${GW_MINGW_GCC}/include/c++/${GW_MINGW_PREFIX} -isystem ${GW_MINGW_GCC}/include/c++/backward")
# Debug information (-g of the build type) as CodeView; lld puts it in the PDB, not in the exe.
set(CMAKE_C_FLAGS_INIT "-gcodeview")
# The C++ flags reach the link too, where the include flags have nothing to do.
set(CMAKE_CXX_FLAGS_INIT "${GW_MINGW_CXX_INCLUDES} -gcodeview -Wno-unused-command-line-argument")
# The C and C++ runtimes and winpthread linked in: the game is one .exe with no DLLs
# beside it. winpthread is named, as the g++ driver does itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -L${GW_MINGW_GCC} -static -static-libgcc -static-libstdc++ -Wl,-Bstatic -lpthread")
set(GW_PDB ON)

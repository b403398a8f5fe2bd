#!/usr/bin/env bash
# Cross-builds the Windows game for mingw-w64 with clang and lld (their PDB is what WinDbg
# and Visual Studio read) and lays out what a Windows user unzips:
#   build-windows/gloamwick/            gloamwick.exe (no debug information in it),
#                                       gloamwick.pdb, settings.ini, gloamwick_data/
#   build-windows/gloamwick-windows.zip that directory, zipped
# The demo world comes from the Linux world builder (a host build in build-windows/host,
# or the run directory given as GW_HOST_RUN_DIR). Installs its Debian packages first.
#   GW_JOBS           parallel build jobs (default 8)
#   GW_WINDOWS_TESTS  ON also builds the test binaries for Windows (default OFF)
#   GW_HOST_RUN_DIR   a Linux build's run directory to take gloamwick_data from
#   GW_WINDOWS_CXX    clang (default) or gcc: the mingw g++, which writes no PDB
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages "${GW_BUILD_PACKAGES[@]}" "${GW_WINDOWS_PACKAGES[@]}"
JOBS=${GW_JOBS:-8}
OUT=build-windows
mkdir -p "$OUT"

host_run=${GW_HOST_RUN_DIR:-}
if [ -z "$host_run" ]; then
    echo "=== building the demo world (Linux host build in $OUT/host)"
    cmake -S . -B "$OUT/host" -DCMAKE_BUILD_TYPE=Release -DGW_GAME=OFF -DGW_TESTS=OFF \
        -DGW_BENCH=OFF -DGW_DATA=ON >"$OUT/host-configure.log" 2>&1 ||
        { cat "$OUT/host-configure.log"; exit 1; }
    cmake --build "$OUT/host" -j"$JOBS" --target gloamwick_data gloamwick_icon >"$OUT/host-build.log" 2>&1 ||
        { grep -E "error|Error" "$OUT/host-build.log" | head -n 40; exit 1; }
    host_run=$OUT/host/run
fi

host_run=$(cd "$host_run" && pwd)
# The icon is drawn by the same host build, beside its run directory.
icon=$(cd "$host_run/.." && pwd)/icon/gloamwick.ico
[ -f "$icon" ] || { echo "note: no $icon; the Windows game gets the system's icon"; icon=; }
echo "=== cross-building for Windows in $OUT/win"
toolchain=cmake/mingw-w64-clang.cmake
[ "${GW_WINDOWS_CXX:-clang}" = gcc ] && toolchain=cmake/mingw-w64.cmake
# A build directory made with the other compiler cannot be switched in place.
if [ -f "$OUT/win/CMakeCache.txt" ] && ! grep -q "CMAKE_TOOLCHAIN_FILE:.*=.*$toolchain" "$OUT/win/CMakeCache.txt"; then
    rm -rf "$OUT/win"
fi
cmake -S . -B "$OUT/win" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DGW_PLATFORM=win32 -DGW_DATA=OFF -DGW_BENCH=OFF -DGW_TESTS="${GW_WINDOWS_TESTS:-OFF}" \
    -DGW_WINDOWS_TEST_RUN_DIR="$host_run" -DGW_ICON_FILE="$icon" \
    >"$OUT/win-configure.log" 2>&1 || { cat "$OUT/win-configure.log"; exit 1; }
cmake --build "$OUT/win" -j"$JOBS" >"$OUT/win-build.log" 2>&1 ||
    { grep -E "error|Error" "$OUT/win-build.log" | head -n 40; exit 1; }
grep -E "warning:" "$OUT/win-build.log" | sort -u | head -n 20 || true

dist=$OUT/gloamwick
rm -rf "$dist" "$OUT/gloamwick-windows.zip"
mkdir -p "$dist"
cp "$OUT/win/gloamwick.exe" "$dist/"
# Beside the exe, where a debugger opening crash.dmp looks for it.
[ -f "$OUT/win/gloamwick.pdb" ] && cp "$OUT/win/gloamwick.pdb" "$dist/"
# Windows editors keep the line ends they find: with CR LF, a blank line added in Notepad
# does not end the file as a bare line feed would.
sed 's/\r*$/\r/' data/settings.ini >"$dist/settings.ini"
cp -r "$host_run/gloamwick_data" "$dist/gloamwick_data"
rm -f "$dist/gloamwick_data.stamp"
(cd "$OUT" && cmake -E tar cf gloamwick-windows.zip --format=zip gloamwick)
echo "Windows game in $dist ($(du -sh "$dist" | cut -f1)), zipped as $OUT/gloamwick-windows.zip"

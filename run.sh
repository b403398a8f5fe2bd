#!/usr/bin/env bash
# Builds what playing needs, the game and its demo world (Release, in build/; the tests
# and benchmarks are test.sh's), and plays it from build/run, which holds settings.ini
# (made from data/settings.ini the first time, then the player's own) and gloamwick_data/.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages "${GW_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"${GW_JOBS:-8}" --target gloamwick gloamwick_data
cd build/run
exec ../gloamwick

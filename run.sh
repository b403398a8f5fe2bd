#!/usr/bin/env bash
# Builds the game (Release, in build/) and plays it from build/run, which holds
# settings.ini and the demo world gloamwick_data/.
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages "${GW_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"${GW_JOBS:-8}"
cd build/run
exec ../gloamwick

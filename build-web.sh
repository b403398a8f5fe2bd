#!/usr/bin/env bash
# Builds the game for a web browser with emscripten and lays out a static site:
#   build-web/site/   index.html, gloamwick.js, gloamwick.wasm, gloamwick.data (the demo
#                     world, settings.ini and the walkthrough demo, preloaded by the page)
# Any static web server serves it, e.g. `python3 -m http.server -d build-web/site 8000`.
# The demo world comes from the Linux world builder (a host build in build-web/host, or
# the run directory given as GW_HOST_RUN_DIR). Installs its Debian packages first.
#   GW_JOBS          parallel build jobs (default 8)
#   GW_WEB_TESTS     ON also builds the unit tests for Node.js (default OFF)
#   GW_HOST_RUN_DIR  a Linux build's run directory to take gloamwick_data from
#   GW_HOST_DEMO     a walkthrough demo recorded by that build (default: beside its run
#                    directory, demos/walkthrough.dem), for ?timedemo=
set -euo pipefail
cd "$(dirname "$0")"
. .ci/packages.sh
ensure_packages "${GW_BUILD_PACKAGES[@]}" "${GW_WEB_PACKAGES[@]}"
JOBS=${GW_JOBS:-8}
OUT=build-web
mkdir -p "$OUT"
# Debian's emscripten finds its JavaScript tools (acorn) where Debian's Node.js looks.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

host_run=${GW_HOST_RUN_DIR:-}
if [ -z "$host_run" ]; then
    echo "=== building the demo world and the walkthrough (Linux host build in $OUT/host)"
    cmake -S . -B "$OUT/host" -DCMAKE_BUILD_TYPE=Release -DGW_TESTS=OFF -DGW_BENCH=OFF -DGW_DATA=ON \
        >"$OUT/host-configure.log" 2>&1 || { cat "$OUT/host-configure.log"; exit 1; }
    cmake --build "$OUT/host" -j"$JOBS" --target gloamwick_data walkthrough_demo >"$OUT/host-build.log" 2>&1 ||
        { grep -E "error|Error" "$OUT/host-build.log" | head -n 40; exit 1; }
    host_run=$OUT/host/run
fi
host_run=$(cd "$host_run" && pwd)
demo=${GW_HOST_DEMO:-$(cd "$host_run/.." && pwd)/demos/walkthrough.dem}

# What the page holds beside the world: the shipped settings and the walkthrough demo.
extra=$OUT/extra
rm -rf "$extra"
mkdir -p "$extra/demos"
cp data/settings.ini "$extra/settings.ini"
if [ -f "$demo" ]; then cp "$demo" "$extra/demos/walkthrough.dem"; else echo "note: no $demo; the page has no timedemo"; fi

echo "=== building for the web in $OUT/wasm ($(emcc --version | head -n 1))"
emcmake cmake -S . -B "$OUT/wasm" -DCMAKE_BUILD_TYPE=Release -DGW_PLATFORM=web -DGW_DATA=OFF -DGW_BENCH=OFF \
    -DGW_TESTS="${GW_WEB_TESTS:-OFF}" -DGW_WEB_RUN_DIR="$host_run" -DGW_WEB_EXTRA_DIR="$PWD/$extra" \
    >"$OUT/wasm-configure.log" 2>&1 || { cat "$OUT/wasm-configure.log"; exit 1; }
cmake --build "$OUT/wasm" -j"$JOBS" >"$OUT/wasm-build.log" 2>&1 ||
    { grep -E "error|Error" "$OUT/wasm-build.log" | head -n 40; exit 1; }
grep -E "warning:" "$OUT/wasm-build.log" | sort -u | head -n 20 || true

site=$OUT/site
rm -rf "$site"
mkdir -p "$site"
cp "$OUT/wasm/gloamwick.html" "$site/index.html"
cp "$OUT/wasm/gloamwick.js" "$OUT/wasm/gloamwick.wasm" "$OUT/wasm/gloamwick.data" "$site/"
echo "Web game in $site ($(du -sh "$site" | cut -f1)); serve it with: python3 -m http.server -d $site 8000"

#!/usr/bin/env bash
# The installed game: `cmake --install` to a scratch prefix puts every file where the
# desktop looks for it; the launcher, started with a fresh HOME, makes the player's folder
# (a copy of settings.ini, a link to the installed world), plays an input script headless
# there and writes nothing into the prefix; and the .deb holds the same files.
# Usage: install_test.sh BUILD_DIR CMAKE CPACK
set -u
BUILD=$1
CMAKE=$2
CPACK=$3
RUN_DIR=$BUILD/run
. "$(dirname "$0")/lib.sh"

if [ ! -d "$RUN_DIR/gloamwick_data" ]; then echo "SKIP: no demo world in $RUN_DIR"; exit 77; fi

prefix=$E2E_WORK/prefix
"$CMAKE" --install "$BUILD" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1
check "cmake --install succeeds" test $? -eq 0

share=$prefix/share/gloamwick
check "the game binary is installed" test -x "$prefix/lib/gloamwick/gloamwick"
check "the launcher is installed" test -x "$prefix/bin/gloamwick"
check "the demo world is installed whole" diff -r "$RUN_DIR/gloamwick_data" "$share/gloamwick_data"
check "the shipped settings are installed" cmp -s "$(dirname "$0")/../../data/settings.ini" "$share/settings.ini"

desktop=$prefix/share/applications/gloamwick.desktop
check "the .desktop file is installed" test -f "$desktop"
for line in "[Desktop Entry]" "Type=Application" "Name=Gloamwick" "Exec=gloamwick" "Icon=gloamwick"; do
    check "the .desktop file says $line" grep -qxF "$line" "$desktop"
done
check "the .desktop file puts it among the games" grep -qE '^Categories=(.*;)?Game;' "$desktop"

png_size() {  # png_size FILE: WIDTHxHEIGHT from the PNG header, empty when it is no PNG
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 0
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    echo "${w}x$h"
}
for size in 16 32 48 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/gloamwick.png
    check "the ${size}x$size icon is a PNG of that size" test "$(png_size "$icon")" = "${size}x$size"
done
ico=$BUILD/icon/gloamwick.ico
check "the Windows icon holds the 16, 32, 48 and 256 pixel images" \
    test "$(od -An -tu1 -N6 "$ico" | tr -s ' ')" = " 0 0 1 0 4 0" -a \
         "$(for i in 0 1 2 3; do od -An -tu1 -j$((6 + 16 * i)) -N1 "$ico"; done | tr -d ' \n')" = 1632480

# Everything in the prefix, with its contents: compared after the game has run.
snapshot() { (cd "$prefix" && find . -printf '%p %y %l %s %T@\n' | sort && find . -type f -exec sha1sum {} + | sort); }
snapshot >"$E2E_WORK/before"

# --- the launcher with a fresh HOME, from the desktop's PATH ------------------------------
home=$E2E_WORK/home
start=$E2E_WORK/start
mkdir -p "$home" "$start"
printf 'wait 0.3\nclick\nhold 0.5 W\nturn 0.2 100 0\nwait 0.2\n' >"$start/walk.txt"
launch() {  # launch DIR ENV... -- ARGS...: the launcher in DIR; exit code in $code
    local dir=$1; shift
    local envs=()
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    (cd "$dir" && exec env -u XDG_DATA_HOME HOME="$home" PATH="$prefix/bin:$PATH" "${envs[@]}" \
        timeout 60 gloamwick "$@") >"$dir/out" 2>"$dir/err"
    code=$?
}
launch "$start" -- --headless --script walk.txt --record walk.dem
check "the launcher plays a script headless and exits 0" test "$code" -eq 0
[ "$code" -eq 0 ] || cat "$start/err"
player=$home/.local/share/gloamwick
check "it made the player's folder in ~/.local/share" test -d "$player"
check "with a copy of the shipped settings" cmp -s "$share/settings.ini" "$player/settings.ini"
check "and a link to the installed world" test -L "$player/gloamwick_data" -a \
    "$(readlink "$player/gloamwick_data")" = "$share/gloamwick_data"
check "a relative file name is taken from where it was started" test -s "$start/walk.dem"
check "nothing was written into the prefix" cmp -s "$E2E_WORK/before" <(snapshot)

# The player's settings are theirs: a second start keeps them, and the recording plays.
sed -i "s/^FOV=.*/FOV=75/" "$player/settings.ini"
cp "$player/settings.ini" "$E2E_WORK/edited.ini"
launch "$start" -- --headless --script walk.txt --record again.dem
check "a second start runs" test "$code" -eq 0
check "and keeps the player's settings" cmp -s "$E2E_WORK/edited.ini" "$player/settings.ini"
# The game reads them there: the demo of the shipped settings is refused under the edited.
launch "$start" -- --headless --play walk.dem
check "the game runs on the player's settings" test "$code" -eq 3 -a "$(grep -c 'settings.ini gives FOV=75' "$start/err")" -eq 1

# XDG_DATA_HOME, when set, holds the player's folder instead.
xdg=$E2E_WORK/xdg
launch "$start" XDG_DATA_HOME="$xdg" -- --headless --play walk.dem --verify
check "with XDG_DATA_HOME the launcher runs there" test "$code" -eq 0
check "its folder is made in XDG_DATA_HOME" test -f "$xdg/gloamwick/settings.ini" -a -L "$xdg/gloamwick/gloamwick_data"
check "the recording made through the launcher verifies" grep -q 'verified=yes' "$start/out"
check "still nothing was written into the prefix" cmp -s "$E2E_WORK/before" <(snapshot)

# --- the .deb -------------------------------------------------------------------------------
if command -v dpkg-deb >/dev/null; then
    "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$E2E_WORK/deb" >"$E2E_WORK/cpack.log" 2>&1
    check "cpack builds the .deb" test $? -eq 0
    deb=$(ls "$E2E_WORK"/deb/gloamwick_*.deb 2>/dev/null | head -n1)
    check "the .deb is there" test -n "$deb"
    if [ -n "$deb" ]; then
        dpkg-deb -c "$deb" | awk '{print $NF}' >"$E2E_WORK/contents"
        for path in ./usr/lib/gloamwick/gloamwick ./usr/bin/gloamwick ./usr/share/gloamwick/settings.ini \
            ./usr/share/gloamwick/gloamwick_data/scene.xml ./usr/share/applications/gloamwick.desktop \
            ./usr/share/icons/hicolor/48x48/apps/gloamwick.png ./usr/share/icons/hicolor/256x256/apps/gloamwick.png; do
            check "the .deb holds $path" grep -qxF "$path" "$E2E_WORK/contents"
        done
        world=$(cd "$RUN_DIR" && find gloamwick_data -type f | wc -l)
        check "the .deb holds every file of the world" \
            test "$(grep -c '^\./usr/share/gloamwick/gloamwick_data/.*[^/]$' "$E2E_WORK/contents")" -eq "$world"
        check "the package is named gloamwick" test "$(dpkg-deb -f "$deb" Package)" = gloamwick
        depends=$(dpkg-deb -f "$deb" Depends)
        for lib in libsdl2-2.0-0 libpng16-16 libsndfile1; do
            check "it depends on $lib" grep -qw -- "$lib" <<<"$depends"
        done
        check "it names a maintainer" test -n "$(dpkg-deb -f "$deb" Maintainer)"
    fi
else
    echo "SKIP: dpkg-deb is not installed; the .deb is not checked"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]

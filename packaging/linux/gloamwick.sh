#!/bin/sh
# The installed game's launcher (PREFIX/bin/gloamwick). The game reads settings.ini and
# gloamwick_data/ from its current folder and writes crash dumps and recordings there, so
# it runs in the player's own folder, $XDG_DATA_HOME/gloamwick (~/.local/share/gloamwick
# by default), never in the install. The folder is made on the first start, with a copy
# of the shipped settings.ini (the player's to edit from then on) and a link to the
# installed world. The arguments go to the game; file names after --play, --timedemo,
# --script and --record are taken from where the launcher was started, as a player
# typing them expects.
set -eu

self=$(readlink -f "$0")
prefix=$(dirname "$(dirname "$self")")
share="$prefix/share/gloamwick"
game="$prefix/lib/gloamwick/gloamwick"

# A relative or empty XDG_DATA_HOME is to be ignored.
case "${XDG_DATA_HOME:-}" in
    /*) data_home=$XDG_DATA_HOME ;;
    *) data_home="$HOME/.local/share" ;;
esac
dir="$data_home/gloamwick"

mkdir -p "$dir"
if [ ! -e "$dir/settings.ini" ]; then
    cp "$share/settings.ini" "$dir/settings.ini"
    chmod u+w "$dir/settings.ini"
fi
# The link follows the install (it is made again if the game was installed elsewhere); a
# real folder the player has put there is left alone.
if [ -L "$dir/gloamwick_data" ] || [ ! -e "$dir/gloamwick_data" ]; then
    if [ "$(readlink "$dir/gloamwick_data" 2>/dev/null || true)" != "$share/gloamwick_data" ]; then
        ln -sfn "$share/gloamwick_data" "$dir/gloamwick_data"
    fi
fi

# The arguments again, file names made absolute against the starting folder.
here=$(pwd)
file_next=0
for arg in "$@"; do
    shift
    if [ "$file_next" = 1 ]; then
        case "$arg" in
            /*) ;;
            *) arg="$here/$arg" ;;
        esac
    fi
    case "$arg" in
        --play | --timedemo | --script | --record) file_next=1 ;;
        *) file_next=0 ;;
    esac
    set -- "$@" "$arg"
done

cd "$dir"
exec "$game" "$@"

#!/usr/bin/env bash
# The exe's resources: a manifest declaring per-monitor DPI awareness (v2, with the older
# form as fallback) and the common controls v6, a version resource naming the game, and
# the game's icon.
# Usage: resources.sh GAME.EXE
set -u
EXE=$1
for tool in llvm-readobj x86_64-w64-mingw32-objcopy iconv; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

llvm-readobj --coff-resources "$EXE" >"$WORK/resources.txt" || { echo "FAILED: llvm-readobj"; exit 1; }
# The manifest the loader reads is resource 1 of type 24; the version resource is type 16.
grep -q "Type: kRT_MANIFEST (ID 24)\|Type: MANIFEST (ID 24)" "$WORK/resources.txt" || fail "no manifest resource"
grep -q "Type: kRT_VERSION (ID 16)\|Type: VERSIONINFO (ID 16)" "$WORK/resources.txt" || fail "no version resource"
# The game's icon, drawn by tools/icon: an icon group and its images.
grep -q "GROUP_ICON (ID 14)" "$WORK/resources.txt" || fail "no icon"

# The manifest is UTF-8 text, the version strings UTF-16: both read from the section.
x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$EXE" "$WORK/rsrc.bin" ||
    { echo "FAILED: no .rsrc section"; exit 1; }
tr -d '\0' <"$WORK/rsrc.bin" >"$WORK/narrow.txt"
# Key and value are apart by the padding's NULs, read as "|".
iconv -f UTF-16LE -t UTF-8 -c <"$WORK/rsrc.bin" 2>/dev/null | tr '\0' '|' >"$WORK/wide.txt"
manifest() { grep -q -- "$1" "$WORK/narrow.txt" || fail "the manifest lacks $1"; }
manifest '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2'
manifest '<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>'
manifest 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'
version() { grep -q -- "$1" "$WORK/wide.txt" || fail "the version resource lacks $1"; }
version 'ProductName|*Gloamwick|'
version 'FileDescription|*Gloamwick'
version 'OriginalFilename|*gloamwick\.exe|'
version 'ProductVersion|*[0-9][0-9]*\.[0-9][0-9]*'
version 'VS_VERSION_INFO'
echo "resources: $failures failure(s)"
[ "$failures" -eq 0 ]

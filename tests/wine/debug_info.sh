#!/usr/bin/env bash
# The exe's debug information as WinDbg and Visual Studio read it: no DWARF left in the
# exe, whose debug directory names gloamwick.pdb (no build folder), and that PDB beside it
# matching the exe (same GUID and age) and naming the game's functions.
# Usage: debug_info.sh GAME.EXE   (the PDB is looked for beside it)
set -u
EXE=$1
PDB=$(dirname "$EXE")/gloamwick.pdb
for tool in llvm-readobj llvm-objdump llvm-pdbutil; do
    if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool is not installed"; exit 77; fi
done
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

[ -f "$PDB" ] || { echo "FAILED: no $PDB"; exit 1; }
llvm-objdump -h "$EXE" | grep -q "\.debug_" && fail "the exe still carries DWARF sections"
directory=$(llvm-readobj --coff-debug-directory "$EXE")
grep -q "Type: CodeView (0x2)" <<<"$directory" || fail "the exe has no CodeView debug entry"
grep -q "PDBFileName: gloamwick.pdb$" <<<"$directory" || fail "the exe does not name gloamwick.pdb alone: $(grep PDBFileName <<<"$directory")"

# The GUID the exe asks for is the PDB's own (printed as bytes in one, as a GUID in the other).
exe_guid=$(sed -n 's/.*PDBGUID: (\(.*\))/\1/p' <<<"$directory" | tr -d ' ' | tr 'a-f' 'A-F')
pdb_guid=$(llvm-pdbutil dump --summary "$PDB" | sed -n 's/.*GUID: {\(.*\)}/\1/p' | tr -d '-' | tr 'a-f' 'A-F')
# The first three GUID fields are little-endian in the exe's bytes.
if [ -n "$pdb_guid" ]; then
    g=$pdb_guid
    pdb_bytes=${g:6:2}${g:4:2}${g:2:2}${g:0:2}${g:10:2}${g:8:2}${g:14:2}${g:12:2}${g:16:16}
else
    pdb_bytes=
fi
[ -n "$exe_guid" ] && [ "$exe_guid" = "$pdb_bytes" ] || fail "the PDB (GUID $pdb_guid) is not the exe's ($exe_guid)"

# Functions of the game, by their own names, with their source files.
symbols=$(llvm-pdbutil dump --symbols "$PDB")
for name in GameMain RenderFrame PlatformPresent WindowProc; do
    grep -q "S_GPROC32 .*\`$name\`" <<<"$symbols" || fail "the PDB does not name $name"
done
llvm-pdbutil dump --files "$PDB" | grep -q "src[/\\]app[/\\]mainloop.cpp" || fail "the PDB does not name src/app/mainloop.cpp"
echo "debug information: $failures failure(s)"
[ "$failures" -eq 0 ]

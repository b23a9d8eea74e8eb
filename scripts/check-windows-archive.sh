#!/usr/bin/env bash
# Unpacks a Windows archive (scripts/windows-archive.sh) into an empty folder
# and uses it as a Windows developer would, under Wine (WINEPREFIX from the
# caller): the files are all there and name no build folder; tarno.exe runs
# a simulated session; a MinGW program linked to the .dll.a and an
# MSVC-style one (clang, lld-link) linked to the .lib run beside the DLL.
#   bash scripts/check-windows-archive.sh ZIP x86_64|i686
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
triple=${2:?usage: check-windows-archive.sh ZIP x86_64|i686}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-windows-archive: FAILED: $*" >&2; exit 1; }

(cd "$work" && cmake -E tar xf "$zip")
folder=$work/$(basename "$zip" .zip)
[ -d "$folder" ] || fail "no folder $(basename "$folder") in the archive"
expected="LICENSE.txt README.txt TARNO.CommandLibrary.def TARNO.CommandLibrary.dll TARNO.CommandLibrary.dll.a TARNO.CommandLibrary.lib tarno-sim.exe tarno.exe tarno.h"
found=$(cd "$folder" && ls | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
[ "$found" = "$expected" ] || fail "the archive holds: $found"
# Also as binutils names import-library members: the path with "_" for "/".
if grep -a -l -e "$root" -e "${root//\//_}" -e "/build/windows" "$folder"/*; then
  fail "files above name the build folder"
fi

cd "$folder"
wine tarno.exe --simulate info </dev/null 2>/dev/null | grep -q "serial_number" || fail "tarno.exe --simulate info"

"$triple-w64-mingw32-gcc-posix" -std=gnu11 -I. -I"$root/tests/windows" "$root/tests/windows/dll_scenarios_consumer.c" \
  TARNO.CommandLibrary.dll.a -lws2_32 -o mingw_consumer.exe
wine mingw_consumer.exe simulate </dev/null 2>/dev/null | grep -q "simulation scenarios done" ||
  fail "the MinGW consumer linked to TARNO.CommandLibrary.dll.a"

if [ "$triple" = i686 ]; then msvc=i686-pc-windows-msvc; else msvc=x86_64-pc-windows-msvc; fi
cmake -DCLANG="$(command -v clang-14)" -DLLD_LINK="$(command -v lld-link-14)" -DDLLTOOL="$(command -v llvm-dlltool-14)" \
  -DTRIPLE=$msvc -DSOURCE="$root/tests/windows/msvc_linked_consumer.c" -DINCLUDE="$folder" \
  -DIMPORT_LIBRARY="$folder/TARNO.CommandLibrary.lib" -DDLL="$folder/TARNO.CommandLibrary.dll" -DEMULATOR=wine \
  -DWORK="$work/msvc" -P "$root/tests/windows/link_with_lld_link.cmake" 2>&1 | grep -q "msvc-linked consumer done" ||
  fail "the MSVC-style consumer linked to TARNO.CommandLibrary.lib"
echo "$(basename "$zip"): unpacked, complete, and used by tarno.exe, a MinGW and an MSVC-style program"

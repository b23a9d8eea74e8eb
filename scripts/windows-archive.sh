#!/usr/bin/env bash
# Packs dist/windows/ARCH (scripts/build-windows.sh fills it) into
# dist/TARNO.CommandLibrary-VERSION-windows-ARCH.zip: the DLL, both import
# libraries, the .def, tarno.h, the tools, a README for Windows developers
# and the licence, in one folder of the archive's name.
#   bash scripts/windows-archive.sh x64|x86
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: windows-archive.sh x64|x86}
case $arch in
  x64) bits=64 wheel_tag=win_amd64 ;;
  x86) bits=32 wheel_tag=win32 ;;
  *) echo "windows-archive.sh: no architecture $arch" >&2; exit 2 ;;
esac
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=TARNO.CommandLibrary-$version-windows-$arch
from=dist/windows/$arch
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for file in TARNO.CommandLibrary.dll TARNO.CommandLibrary.lib TARNO.CommandLibrary.dll.a \
            TARNO.CommandLibrary.def tarno.h tarno.exe tarno-sim.exe; do
  cp "$from/$file" "$stage/$name/"
done
cp LICENSE.txt "$stage/$name/"
# Windows line ends, so that Notepad shows the lines.
sed -e "s/@VERSION@/$version/g; s/@ARCH@/$arch/g; s/@BITS@/$bits/g; s/@WHEEL_TAG@/$wheel_tag/g" \
    -e 's/$/\r/' docs/windows-archive-README.txt >"$stage/$name/README.txt"
sed -i 's/$/\r/' "$stage/$name/LICENSE.txt"
# Fixed times and order: the same files give the same archive.
touch -d @1767225600 "$stage/$name" "$stage/$name"/*
rm -f "dist/$name.zip"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/$name.zip" --format=zip --mtime="2026-01-01 00:00:00 UTC" -- "$name")
echo "dist/$name.zip"

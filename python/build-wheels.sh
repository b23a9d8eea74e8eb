#!/usr/bin/env bash
# Makes the package's platform wheels in dist/wheels (or --out DIR):
#   bash python/build-wheels.sh [--linux BUILD_DIR] [--windows DIST_DIR] [--out DIR]
# With no --linux or --windows it takes what is there: the library of
# build/plain (else build/dev) and the DLLs of dist/windows
# (scripts/build-windows.sh). Each wheel holds the library it loads:
#   pip install dist/wheels/tarno-0.1.0-py3-none-linux_x86_64.whl
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
args=("$@")
if [[ " $* " != *" --linux "* && " $* " != *" --windows "* ]]; then
  for build in "$root/build/plain" "$root/build/dev"; do
    if [ -e "$build/libTARNO.CommandLibrary.so" ]; then
      args+=(--linux "$build")
      break
    fi
  done
  [ -d "$root/dist/windows/x64" ] && args+=(--windows "$root/dist/windows")
fi
[[ " $* " == *" --out "* ]] || args+=(--out "$root/dist/wheels")
exec /usr/bin/python3 "$root/python/build_wheels.py" "${args[@]}"

#!/usr/bin/env bash
# Builds the library and runs the example program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNO_BUILD_TESTS=OFF >/dev/null
cmake --build build/main -j "$(nproc)"
./build/main/tarno_example

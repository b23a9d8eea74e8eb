#!/usr/bin/env bash
# Builds the library and its tools, then runs the whole measurement on the
# simulated instrument for a few records.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNO_BUILD_TESTS=OFF >/dev/null
cmake --build build/main -j "$(nproc)"
./build/main/tools/tarno --simulate measure -n 3

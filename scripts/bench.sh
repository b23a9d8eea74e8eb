#!/usr/bin/env bash
# Builds the benchmarks (Release) and prints one table: the library beside a
# bare socket or pseudo-terminal and beside a Python VISA client, all talking
# to the same minimal instrument, in time and CPU per call, at several reply
# delays and on a busy machine; plus throughput, many handles, idle cost and
# scale.
# Arguments go to the harness (for example --effort 0.3 for a quick look).
set -euo pipefail
cd "$(dirname "$0")/.."
# The VISA client: pyvisa with the pure-Python backend, pyserial for its
# serial resources.
bash scripts/install-deps.sh --tests python3-pyvisa python3-pyvisa-py python3-serial

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNO_WERROR=ON -DTARNO_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)" --target tarno_bench tarno_bench_peer tarno_bench_load >/dev/null

model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
echo "Machine: $(nproc) cores, ${model:-unknown CPU}, Linux $(uname -r)"
./build/bench/bench/tarno_bench --python /usr/bin/python3 "$@"

#!/usr/bin/env bash
# Builds the library and runs every test: a plain build and, against it, the
# Python package's tests and the C# binding's tests under Mono
# (dotnet/test.sh); then the suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, then under ThreadSanitizer;
# then cross-builds the Windows DLLs and runs their tests under Wine
# (scripts/build-windows.sh) and checks the Python wheels made with them;
# then fuzzes every fuzz target for a bounded time
# (scripts/fuzz.sh, FUZZ_SECONDS each, 30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests clang-format python3-venv python3-pytest python3-matplotlib python3-wheel python3-setuptools python3-mypy mono-mcs mono-runtime libmono-posix4.0-cil

echo "=== format"
git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
run_suite() {
  local name=$1; shift
  echo "=== $name"
  cmake -S . -B "build/$name" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNO_WERROR=ON "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
  (cd "build/$name" && ctest -j "$((jobs * 2))" --output-on-failure --timeout 300)
}

run_suite plain -DTARNO_BUILD_BENCH=ON  # the benchmarks are built (not run) to keep them compiling
echo "=== python"
bash python/run-tests.sh build/plain
echo "=== dotnet"
bash dotnet/test.sh build/plain
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite asan -DTARNO_SANITIZE=address,undefined
# ThreadSanitizer cannot map its shadow memory under the high address-space
# randomisation of recent kernels; run it without randomisation.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  setarch "$(uname -m)" -R bash -c "$(declare -f run_suite); jobs=$jobs; run_suite tsan -DTARNO_SANITIZE=thread"

# The Windows DLLs (x64, x86) cross-built with MinGW-w64, every portable test
# run under Wine; the consumers talk to this machine's tarno-sim.
echo "=== windows"
TARNO_HOST_SIM="$PWD/build/plain/tools/tarno-sim" bash scripts/build-windows.sh --test
# The Python wheels' test again, now with the DLLs just built.
echo "=== wheels"
TARNO_WINDOWS_DIST="$PWD/dist/windows" TARNO_LIBRARY="$PWD/build/plain/libTARNO.CommandLibrary.so" \
  /usr/bin/python3 -m pytest -p no:cacheprovider -q python/tests/test_wheels.py

bash scripts/fuzz.sh

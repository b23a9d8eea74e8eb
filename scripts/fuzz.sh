#!/usr/bin/env bash
# Fuzzes every target of tests/fuzz for a bounded time: builds them with
# clang-14 and libFuzzer under AddressSanitizer + UndefinedBehaviorSanitizer,
# runs each on a temporary copy of its seed corpus (the repository is left as
# it is) and fails when any of them finds a crash, a leak or a hang. The
# inputs that failed are kept in build/fuzz/findings/.
#
#   FUZZ_SECONDS=30 bash scripts/fuzz.sh            # every target, 30 s each
#   bash scripts/fuzz.sh reply_framing list_text    # only these
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
bash scripts/install-deps.sh --tests clang-14 libclang-rt-14-dev

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in tests/fuzz/*.cpp; do
    name=$(basename "$source" .cpp)
    [ "$name" = replay_main ] || targets+=("$name")
  done
fi

build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNO_WERROR=ON -DTARNO_FUZZ=ON -DTARNO_BUILD_TESTS=ON -DTARNO_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/findings"
failed=()
for target in "${targets[@]}"; do
  echo "=== fuzz $target (${seconds} s)"
  cp -r "tests/fuzz/corpus/$target" "$work/$target"
  mkdir -p "$work/$target.findings"
  if ! ASAN_OPTIONS=detect_leaks=1 "$build/tests/fuzz_$target" "$work/$target" \
      -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$work/$target.findings/" 2>"$work/$target.log"; then
    tail -n 60 "$work/$target.log"
    mkdir -p "$findings/$target"
    cp "$work/$target.findings/"* "$findings/$target/" 2>/dev/null || true
    failed+=("$target")
  else
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE' "$work/$target.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $findings)"
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets, ${seconds} s each, nothing found"

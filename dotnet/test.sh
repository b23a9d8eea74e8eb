#!/usr/bin/env bash
# Builds the Tarno assembly, its tests and the example with Mono's mcs, and
# runs them against the library of a CMake build tree:
#   bash dotnet/test.sh BUILD_DIR
# BUILD_DIR holds libTARNO.CommandLibrary.so and tools/tarno-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: dotnet/test.sh BUILD_DIR}" && pwd)
out="$build/dotnet"
mkdir -p "$out"
mcs_flags=(-langversion:7 -warnaserror -nologo)

echo "--- assembly"
mcs "${mcs_flags[@]}" -target:library -doc:"$out/Tarno.xml" -out:"$out/Tarno.dll" -recurse:'dotnet/Tarno/*.cs'

echo "--- record layout of the C compiler"
cc -std=c11 -Wall -Wextra -pedantic -Werror -Iinclude tests/c_api/record_layout.c -o "$out/layout"
"$out/layout" >"$out/layout.txt"

echo "--- tests"
mcs "${mcs_flags[@]}" -out:"$out/Tarno.Tests.exe" -r:"$out/Tarno.dll" -r:System.Core.dll dotnet/Tests/*.cs
export LD_LIBRARY_PATH="$build${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
(cd "$out" && mono Tarno.Tests.exe layout.txt "$OLDPWD/include/tarno.h" "$build/tools/tarno-sim")

echo "--- README's C# session"
awk '/^## Using the library from C#/ {in_section = 1; next}
     /^## / {in_section = 0}
     in_section && /^```csharp/ {in_code = 1; next}
     in_code && /^```/ {in_code = 0; next}
     in_code' README.md >"$out/ReadmeSession.cs"
test -s "$out/ReadmeSession.cs" || { echo "README has no C# session" >&2; exit 1; }
mcs "${mcs_flags[@]}" -out:"$out/ReadmeSession.exe" -r:"$out/Tarno.dll" "$out/ReadmeSession.cs"
(cd "$out" && mono ReadmeSession.exe)

echo "--- example: the whole measurement on the simulator"
mcs "${mcs_flags[@]}" -out:"$out/Measure.exe" -r:"$out/Tarno.dll" -r:System.Core.dll dotnet/Examples/Measure.cs
(cd "$out" && mono Measure.exe --simulate --skip-warmup -n 3 >records.csv)
rows=$(wc -l <"$out/records.csv")
header="counter,timestamp_ms,state,status,aux_status,$(seq -s, -f 'v%g' 0 19)"
if [ "$rows" -ne 4 ] || [ "$(head -n 1 "$out/records.csv")" != "$header" ]; then
  echo "Measure.exe wrote $rows lines, header: $(head -n 1 "$out/records.csv")" >&2
  exit 1
fi
cut -d, -f1 "$out/records.csv" | tail -n +2 | tr '\n' ' ' | grep -qx '1 2 3 ' || { echo "record counters wrong" >&2; exit 1; }
echo "Measure.exe: 3 records"

echo "--- example: SIGINT during a measurement on tarno-sim"
# Measure.exe reaches tarno-sim through Relay.exe, which prints each command
# line it passes on; the CSV goes to a file, as a user would redirect it.
compgen -G '/usr/lib/mono/gac/Mono.Posix/*/Mono.Posix.dll' >/dev/null ||
  { echo "Mono.Posix.dll missing: install libmono-posix4.0-cil" >&2; exit 1; }
mcs "${mcs_flags[@]}" -out:"$out/Relay.exe" dotnet/Tests/Relay/Relay.cs
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
# The port of the "listening on 127.0.0.1:PORT" line in file $1, within 20 s.
port_of() {
  local line
  for _ in $(seq 200); do
    line=$(head -n 1 "$1" 2>/dev/null)
    if [[ $line =~ ^listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]]; then
      echo "${BASH_REMATCH[1]}"
      return 0
    fi
    sleep 0.1
  done
  echo "no listening line in $1: $line" >&2
  return 1
}
"$build/tools/tarno-sim" --port 0 >"$out/sim.out" &
pids+=($!)
sim_port=$(port_of "$out/sim.out")
(cd "$out" && exec mono Relay.exe 127.0.0.1 "$sim_port" >relay.out) &
relay_pid=$!
pids+=($relay_pid)
relay_port=$(port_of "$out/relay.out")
(cd "$out" && exec mono Measure.exe --host 127.0.0.1 --port "$relay_port" --skip-warmup -n 1000 \
  >interrupted.csv 2>interrupted.err) &
measure_pid=$!
pids+=($measure_pid)
# Three records, within 120 s (the scan and the sweep take 10 s each).
for _ in $(seq 1200); do
  [ "$(wc -l <"$out/interrupted.csv")" -ge 4 ] && break
  kill -0 "$measure_pid" 2>/dev/null || break
  sleep 0.1
done
[ "$(wc -l <"$out/interrupted.csv")" -ge 4 ] || { echo "Measure.exe wrote no three records:" >&2; cat "$out/interrupted.err" >&2; exit 1; }
kill -INT "$measure_pid"
# A death by SIGINT shows as 130 as well; the message checked below tells them apart.
status=0
wait "$measure_pid" || status=$?
[ "$status" -eq 130 ] || { echo "Measure.exe exited with $status after SIGINT:" >&2; cat "$out/interrupted.err" >&2; exit 1; }
rows=$(($(wc -l <"$out/interrupted.csv") - 1))
[ "$(head -n 1 "$out/interrupted.csv")" = "$header" ] || { echo "CSV header after SIGINT wrong" >&2; exit 1; }
tail -n +2 "$out/interrupted.csv" | awk -F, -v rows="$rows" '
  NF != 25 || $1 != NR { print "CSV row " NR ": " $0; bad = 1 }
  END { exit bad || NR != rows }' >&2 || { echo "CSV rows after SIGINT wrong" >&2; exit 1; }
[ -z "$(tail -c 1 "$out/interrupted.csv")" ] || { echo "the CSV ends in the middle of a row" >&2; exit 1; }
grep -qx "Measure: interrupted; $rows records written" "$out/interrupted.err" ||
  { echo "Measure.exe did not report the interrupt:" >&2; cat "$out/interrupted.err" >&2; exit 1; }
# The connection closes as Measure.exe exits; the relay then ends.
wait "$relay_pid" || { echo "Relay.exe failed" >&2; exit 1; }
sent=$(tail -n +2 "$out/relay.out")
[ "$(tail -n 2 <<<"$sent" | tr '\n' ' ')" = "MEASure:STOP MEASure:IDLE " ] ||
  { echo "the last commands were not STOP and IDLE:" >&2; tail -n 5 <<<"$sent" >&2; exit 1; }
[ "$(grep -cx 'MEASure:FETChdata?' <<<"$sent")" -ge "$rows" ] || { echo "fewer FETChdata? than rows" >&2; exit 1; }
echo "Measure.exe: SIGINT after $rows records, exit 130, STOP and IDLE sent"

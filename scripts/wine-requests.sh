#!/usr/bin/env bash
# Wine-server requests per TARNO_Idle over TCP, against a raw blocking Winsock
# client doing the same exchange: each request is a kernel transition on
# Windows too. Counts a run of N calls and one of 0 under a Wine server
# started with -d2 (which logs every request), and prints the difference
# per call.
#   bash scripts/wine-requests.sh [x64|x86] [N]
# Needs the Windows build of that architecture (scripts/build-windows.sh) and
# this machine's tarno-sim (build/plain, else build/dev); TARNO_WINDOWS_BUILD
# names another Windows build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
arch=${1:-x64}
calls=${2:-2000}
case $arch in
  x64) triple=x86_64 ;;
  x86) triple=i686 ;;
  *) echo "wine-requests.sh: no architecture $arch" >&2; exit 2 ;;
esac
build=${TARNO_WINDOWS_BUILD:-$root/build/windows-$arch}
[ -f "$build/bin/TARNO.CommandLibrary.dll" ] || { echo "wine-requests.sh: build $build first" >&2; exit 1; }
sim=$root/build/plain/tools/tarno-sim
[ -x "$sim" ] || sim=$root/build/dev/tools/tarno-sim
[ -x "$sim" ] || { echo "wine-requests.sh: no tarno-sim in build/plain or build/dev" >&2; exit 1; }

work=$root/build/wine-requests-$arch
mkdir -p "$work"
cc=$triple-w64-mingw32-gcc-posix
"$cc" -O2 -I"$root/include" bench/windows/idle_requests.c "$build/TARNO.CommandLibrary.dll.a" -o "$work/idle_requests.exe"
"$cc" -O2 -static bench/windows/raw_requests.c -lws2_32 -o "$work/raw_requests.exe"
cp "$build/bin/TARNO.CommandLibrary.dll" "$work/"

export WINEPREFIX=$work/prefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine cmd /c exit </dev/null >/dev/null 2>&1
wineserver -w

"$sim" --port 0 >"$work/sim.out" 2>/dev/null &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q "^listening on" "$work/sim.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/sim.out")

# Requests of the program's own process: the lines "TID: request( ... )"
# (not the replies, "TID: request() = ...") of its main thread (the one that
# connects the socket, with the socket driver's connect control code) and of the
# threads it and they create in their own process (new_thread with the
# current-process handle, ffffffff). Wine's own services make requests too,
# at their own pace, and are left out.
count() {
  local program=$1 n=$2 log=$work/server-$1-$2.log
  wineserver -f -d2 2>"$log" &
  local server=$!
  sleep 1
  (cd "$work" && wine "$program.exe" "$port" "$n" </dev/null >/dev/null 2>&1) ||
    { echo "wine-requests.sh: $program $n failed" >&2; exit 1; }
  wineserver -k 2>/dev/null || true
  wait $server || true
  awk '
    !/^[0-9a-f]+: [a-z_]+\(/ { next }
    { tid = substr($0, 1, index($0, ":") - 1); request = substr($0, index($0, " ") + 1) }
    request ~ /^new_thread\( process=ffffffff/ { creating[tid] = 1 }
    request ~ /^new_thread\(\) = 0/ && creating[tid] {
      split(request, f, /tid=/); created[++pairs] = tid " " substr(f[2], 1, 4); creating[tid] = 0
    }
    request ~ /^[a-z_]+\( / { order[NR] = tid }
    request ~ /^ioctl\( code=0012032c/ && main == "" { main = tid }
    END {
      ours[main] = 1
      for (changed = 1; changed;) {
        changed = 0
        for (i = 1; i <= pairs; ++i) {
          split(created[i], pair, " ")
          if ((pair[1] in ours) && !(pair[2] in ours)) { ours[pair[2]] = 1; changed = 1 }
        }
      }
      for (line in order) if (order[line] in ours) ++requests
      print requests + 0
    }' "$log"
}
for program in raw_requests idle_requests; do
  none=$(count $program 0)
  many=$(count $program "$calls")
  awk -v p=$program -v a="$none" -v b="$many" -v n="$calls" \
    'BEGIN { printf "%-14s %7.1f Wine-server requests per call (%d calls: %d, none: %d)\n", p, (b - a) / n, n, b, a }'
done

#!/usr/bin/env bash
# Cross-builds the library for 64-bit and 32-bit Windows with MinGW-w64 and
# leaves dist/windows/x64/ and dist/windows/x86/, each with
# TARNO.CommandLibrary.dll, its import libraries (.dll.a for MinGW, .lib for
# MSVC), the .def, tarno.h, tarno.exe and tarno-sim.exe; and the archives
# for Windows developers, dist/TARNO.CommandLibrary-VERSION-windows-x64.zip
# and -x86.zip (scripts/windows-archive.sh), which --test unpacks and uses
# (scripts/check-windows-archive.sh).
#
#   bash scripts/build-windows.sh          # build and fill dist/windows/
#   bash scripts/build-windows.sh --test   # also run each build's tests under Wine
#
# The tests that talk to tarno-sim use both the build's tarno-sim.exe and the
# Linux server: TARNO_HOST_SIM names it, else it is built in
# build/windows-host. JOBS sets the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
run_tests=0
[ "${1:-}" = "--test" ] && run_tests=1
jobs=${JOBS:-$(nproc)}

# 32-bit Wine needs the i386 architecture (install-deps.sh adds it for
# wine32:i386); a Wine prefix made before wine32 is installed cannot start
# 32-bit programs, so each build makes its own.
bash scripts/install-deps.sh googletest g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 wine32:i386 clang-14 lld-14 llvm-14

sim=${TARNO_HOST_SIM:-}
if [ -z "$sim" ]; then
  echo "=== tarno-sim for this machine"
  cmake -S . -B build/windows-host -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNO_BUILD_TESTS=OFF >/dev/null
  cmake --build build/windows-host -j "$jobs" --target tarno_sim
  sim=$root/build/windows-host/tools/tarno-sim
fi

export WINEDEBUG=-all
# Each build has a Wine prefix and a persistent Wine server of its own, which
# the build (test discovery runs the test programs) and ctest share.
# The server's own output (an object dump each time a test's pseudo-terminal
# hangs up on it) goes to a log beside the prefix, shown only when the tests
# fail.
start_wine() {
  export WINEPREFIX=$1
  wine_log=$1.log
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >"$wine_log" 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
show_wine_log() {
  echo "--- the Wine server's output, last 200 of $(wc -l <"$wine_log") lines ($wine_log)"
  tail -n 200 "$wine_log"
}
stop_wine() {
  wineserver -k 2>/dev/null || true
}
trap stop_wine EXIT

build() {
  local arch=$1 triple=$2; shift 2
  local dir=$root/build/windows-$arch
  echo "=== Windows $arch"
  start_wine "$dir/wineprefix"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$triple.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNO_WERROR=ON -DTARNO_HOST_SIM="$sim" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" || { show_wine_log; exit 1; }

  local out=$root/dist/windows/$arch
  rm -rf "$out"
  mkdir -p "$out"
  cp "$dir/bin/TARNO.CommandLibrary.dll" "$dir/TARNO.CommandLibrary.dll.a" "$dir/TARNO.CommandLibrary.lib" \
    src/api/windows/TARNO.CommandLibrary.def include/tarno.h "$dir/bin/tarno.exe" "$dir/bin/tarno-sim.exe" "$out/"
  # Debug information stays in the build folder.
  "$triple-w64-mingw32-strip" --strip-debug "$out/TARNO.CommandLibrary.dll" "$out/tarno.exe" "$out/tarno-sim.exe"
  local archive
  archive=$(bash scripts/windows-archive.sh "$arch")

  if [ "$run_tests" = 1 ]; then
    # Under load Wine now and then fails to start a program at all
    # ("ShellExecuteEx failed"): a case that fails is run once more.
    (cd "$dir" && ctest -j "$((jobs * 2))" --output-on-failure --timeout 300 --repeat until-pass:2) ||
      { show_wine_log; exit 1; }
    bash scripts/check-windows-archive.sh "$archive" "$triple" || { show_wine_log; exit 1; }
  fi
  stop_wine
}

build x64 x86_64
# The 32-bit records must have the 64-bit build's layout.
build x86 i686 -DTARNO_LAYOUT_REFERENCE="$root/build/windows-x64/bin/record_layout.exe"
echo "dist/windows/x64 and dist/windows/x86 ready"

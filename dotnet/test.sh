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
header=$(head -n 1 "$out/records.csv")
if [ "$rows" -ne 4 ] || [ "$header" != "counter,timestamp_ms,state,status,aux_status,$(seq -s, -f 'v%g' 0 19)" ]; then
  echo "Measure.exe wrote $rows lines, header: $header" >&2
  exit 1
fi
cut -d, -f1 "$out/records.csv" | tail -n +2 | tr '\n' ' ' | grep -qx '1 2 3 ' || { echo "record counters wrong" >&2; exit 1; }
echo "Measure.exe: 3 records"

#!/usr/bin/env bash
# Checks the package with mypy --strict, installs it into a fresh virtual
# environment (Debian's Python, with its setuptools, pytest and matplotlib)
# and runs its tests against the library and tarno-sim of a build folder
# (default build/plain).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/plain}" && pwd)
venv="$build/python-venv"

# The package's own types and the wheel builder's, strictly (Debian's python3-mypy).
/usr/bin/python3 -m mypy --strict --cache-dir "$build/mypy-cache" "$root/python/tarno" "$root/python/build_wheels.py"

/usr/bin/python3 -m venv --clear --system-site-packages "$venv"
PIP_DISABLE_PIP_VERSION_CHECK=1 "$venv/bin/python" -m pip install --quiet --no-build-isolation "$root/python"

# From outside the source tree, so that the installed package is imported.
cd "$venv"
"$venv/bin/python" -c 'import tarno, sys; sys.exit(0 if "site-packages" in tarno.__file__ else "tarno imported from " + tarno.__file__)'
TARNO_LIBRARY="$build/libTARNO.CommandLibrary.so" TARNO_SIM="$build/tools/tarno-sim" \
  "$venv/bin/python" -m pytest -p no:cacheprovider -q "$root/python/tests"

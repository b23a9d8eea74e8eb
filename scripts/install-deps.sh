#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine, and the
# further Debian packages named as arguments (for the benchmarks, the fuzzing).
set -euo pipefail
packages=(cmake g++ ninja-build libgtest-dev libgmock-dev locales clang-format "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# A comma-decimal locale, to check that numbers ignore the application's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

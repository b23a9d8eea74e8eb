#!/usr/bin/env bash
# Installs the Debian packages that building needs (cmake, g++, ninja-build)
# and those named as arguments; with --tests also what the test suite needs,
# the de_DE.UTF-8 locale among it (numbers must ignore the application's
# comma-decimal locale). Does nothing when everything is there. What is missing is
# named (a package of another architecture, such as wine32:i386, adds that
# architecture first), then installed as root directly, else through sudo when there is one;
# else the script prints the command to run as root and fails.
set -euo pipefail
packages=(cmake g++ ninja-build)
locale_name=
while [ $# -gt 0 ]; do
  case $1 in
  --tests)
    packages+=(libgtest-dev libgmock-dev pkg-config dpkg-dev file locales)
    locale_name=de_DE.UTF-8
    shift
    ;;
  *)
    [[ $1 =~ ^[a-z0-9][a-z0-9+.:-]+$ ]] || {
      echo "install-deps: not a Debian package name: '$1'" >&2
      exit 2
    }
    packages+=("$1")
    shift
    ;;
  esac
done

# Runs the shell command text $1 as root, or prints it and fails.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    sh -c "$1"
  elif command -v sudo >/dev/null 2>&1; then
    sudo sh -c "$1"
  else
    echo "install-deps: not root and no sudo; as root, run:" >&2
    echo "  $1" >&2
    exit 1
  fi
}

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-deps: not a Debian system; make sure these are installed: ${packages[*]}" >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: missing Debian packages: ${missing[*]}" >&2
  # A package of another architecture (wine32:i386) needs that architecture
  # added before the package lists are read.
  add_architectures=
  for package in "${missing[@]}"; do
    [[ $package == *:* ]] || continue
    architecture=${package##*:}
    if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
      ! dpkg --print-foreign-architectures | grep -qx "$architecture" &&
      [[ $add_architectures != *"--add-architecture $architecture "* ]]; then
      add_architectures+="dpkg --add-architecture $architecture && "
    fi
  done
  as_root "${add_architectures}apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ${missing[*]}"
fi

# locale -a spells de_DE.UTF-8 as de_DE.utf8.
if [ -n "$locale_name" ] && ! locale -a 2>/dev/null | grep -qx "${locale_name%.UTF-8}.utf8"; then
  echo "install-deps: missing locale: $locale_name" >&2
  line="$locale_name UTF-8"
  as_root "grep -qx '$line' /etc/locale.gen || echo '$line' >>/etc/locale.gen; locale-gen >/dev/null"
fi

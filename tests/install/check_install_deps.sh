#!/usr/bin/env bash
# scripts/install-deps.sh against fake package tools: what it installs, and
# how, as root and as an ordinary user, with and without sudo.
#   check_install_deps.sh SOURCE_DIR
# Cases that need root are skipped when not run as root; as root, the others
# run as the user nobody. (No root case may reach the locale step: it would
# edit the real /etc/locale.gen.)
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$source_dir/scripts/install-deps.sh" "$work/install-deps.sh"
root=no
[ "$(id -u)" -eq 0 ] && root=yes
build_packages="cmake g++ ninja-build"
test_packages="$build_packages libgtest-dev libgmock-dev pkg-config dpkg-dev file locales"
apt="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq"

# Fake package tools: dpkg-query answers from status.txt, locale -a from
# locales.txt; apt-get, locale-gen and sudo only record their calls.
make_fakes() {
  local bin=$1/bin
  mkdir -p "$bin"
  ln -s "$(command -v id)" "$bin/id"
  ln -s "$(command -v sh)" "$bin/sh"
  ln -s "$(command -v grep)" "$bin/grep"
  cat >"$bin/dpkg-query" <<'FAKE'
#!/bin/sh
for package; do :; done
while IFS='	' read -r name status; do
  [ "$name" = "$package" ] && { printf '%s' "$status"; exit 0; }
done <"$FAKE_DIR/status.txt"
echo "dpkg-query: no packages found matching $package" >&2
exit 1
FAKE
  cat >"$bin/locale" <<'FAKE'
#!/bin/sh
while read -r line; do echo "$line"; done <"$FAKE_DIR/locales.txt"
FAKE
  # dpkg: amd64, with the foreign architectures in foreign.txt.
  cat >"$bin/dpkg" <<'FAKE'
#!/bin/sh
case $1 in
--print-architecture) echo amd64 ;;
--print-foreign-architectures) while read -r line; do echo "$line"; done <"$FAKE_DIR/foreign.txt" ;;
*) exit 2 ;;
esac
FAKE
  chmod 755 "$bin/dpkg"
  local recorder
  for recorder in apt-get locale-gen sudo; do
    # shellcheck disable=SC2016 # expanded by the fake when it runs
    printf '#!/bin/sh\necho "%s $*" >>"$FAKE_DIR/calls.txt"\n' "$recorder" >"$bin/$recorder"
  done
  chmod 755 "$bin/dpkg-query" "$bin/locale" "$bin/apt-get" "$bin/locale-gen" "$bin/sudo"
}

failures=0
# check NAME USER INSTALLED LOCALES SUDO EXPECTED_STATUS EXPECTED_CALLS EXPECTED_MESSAGE [ARGUMENTS...]
# INSTALLED: packages dpkg-query reports installed (NAME=STATUS for another
# status); SUDO: yes or no; EXPECTED_MESSAGE: a line that standard error
# must contain ("" when standard error must be empty).
check() {
  local name=$1 user=$2 installed=$3 locales=$4 sudo=$5 want_status=$6 want_calls=$7 want_message=$8
  shift 8
  if [ "$user" = root ] && [ $root = no ]; then
    echo "skipped (needs root): $name"
    return
  fi
  local dir=$work/$name
  mkdir -p "$dir"
  make_fakes "$dir"
  [ "$sudo" = yes ] || rm "$dir/bin/sudo"
  [ "$name" != "no dpkg" ] || rm "$dir/bin/dpkg-query"
  local package
  : >"$dir/status.txt"
  printf '%s\n' ${FOREIGN:-} >"$dir/foreign.txt"
  for package in $installed; do
    case $package in
    *=*) printf '%s\t%s\n' "${package%%=*}" "${package#*=}" >>"$dir/status.txt" ;;
    *) printf '%s\tinstall ok installed\n' "$package" >>"$dir/status.txt" ;;
    esac
  done
  # shellcheck disable=SC2086 # a list of names
  printf '%s\n' C POSIX $locales >"$dir/locales.txt"
  : >"$dir/calls.txt"
  chmod 666 "$dir/calls.txt"
  chmod 755 "$dir"
  local run=()
  if [ "$user" = nobody ] && [ $root = yes ]; then
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  local status=0
  "${run[@]}" env -i PATH="$dir/bin" FAKE_DIR="$dir" "$BASH" "$work/install-deps.sh" "$@" \
    >"$dir/stdout.txt" 2>"$dir/stderr.txt" || status=$?
  local calls message
  calls=$(<"$dir/calls.txt")
  message=$(<"$dir/stderr.txt")
  local problems=()
  [ "$status" = "$want_status" ] || problems+=("exit status $status, expected $want_status")
  [ "$calls" = "$want_calls" ] || problems+=("calls:"$'\n'"$calls"$'\n'"expected:"$'\n'"$want_calls")
  if [ -z "$want_message" ]; then
    [ -z "$message" ] || problems+=("unexpected message: $message")
  elif ! grep -qxF -- "$want_message" "$dir/stderr.txt"; then
    problems+=("message lacks '$want_message': $message")
  fi
  [ ! -s "$dir/stdout.txt" ] || problems+=("unexpected output: $(<"$dir/stdout.txt")")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $name"
  else
    failures=$((failures + 1))
    echo "FAILED: $name"
    printf '  %s\n' "${problems[@]}"
  fi
}

check "user, all there" nobody "$build_packages" "" no 0 "" ""
check "user, all there for the tests" nobody "$test_packages clang-format" de_DE.utf8 no 0 "" "" \
  --tests clang-format
check "user, missing, no sudo" nobody "cmake g++" "" no 1 "" \
  "  $apt ninja-build extra-pkg" extra-pkg
check "user, missing, names them" nobody "cmake g++" "" no 1 "" \
  "install-deps: missing Debian packages: ninja-build extra-pkg" extra-pkg
check "user, missing, sudo" nobody "cmake g++" "" yes 0 "sudo sh -c $apt ninja-build extra-pkg" \
  "install-deps: missing Debian packages: ninja-build extra-pkg" extra-pkg
check "user, locale missing, no sudo" nobody "$test_packages" "" no 1 "" \
  "install-deps: missing locale: de_DE.UTF-8" --tests
check "user, locale missing, sudo" nobody "$test_packages" "" yes 0 \
  "sudo sh -c grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen; locale-gen >/dev/null" \
  "install-deps: missing locale: de_DE.UTF-8" --tests
check "user, removed package counts as missing" nobody "cmake ninja-build g++=deinstall_ok_config-files" "" no 1 "" \
  "  $apt g++"
check "user, bad package name" nobody "$build_packages" "" yes 2 "" "install-deps: not a Debian package name: 'a;b'" 'a;b'
check "no dpkg" nobody "" "" yes 0 "" \
  "install-deps: not a Debian system; make sure these are installed: cmake g++ ninja-build"
check "user, another architecture's package, sudo" nobody "$build_packages" "" yes 0 \
  "sudo sh -c dpkg --add-architecture i386 && $apt wine64 wine32:i386" \
  "install-deps: missing Debian packages: wine64 wine32:i386" wine64 wine32:i386
FOREIGN=i386 check "user, another architecture's package, architecture there" nobody "$build_packages" "" yes 0 \
  "sudo sh -c $apt wine32:i386" "install-deps: missing Debian packages: wine32:i386" wine32:i386
check "user, native architecture's package" nobody "$build_packages" "" no 1 "" "  $apt zlib1g:amd64" zlib1g:amd64
check "root, all there" root "$build_packages" "" yes 0 "" ""
check "root, missing" root "cmake ninja-build" "" yes 0 \
  "apt-get update -qq"$'\n'"apt-get install -y -qq g++" "install-deps: missing Debian packages: g++"

[ $failures -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }

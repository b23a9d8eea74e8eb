#!/usr/bin/env bash
# The library as distributions and applications consume it. One case per run:
#   check_install.sh CASE BUILD_DIR WORK_DIR SOURCE_DIR LIBDIR VERSION GENERATOR CC
# installed-tree    cmake --install into WORK_DIR/prefix, then check its files
# staged-install    DESTDIR=WORK_DIR/stage cmake --install --prefix /opt/tarno,
#                   as distributions package, then a consumer built from it
# find-package      consumer built with find_package(TARNO CONFIG)
# pkg-config        consumer built with pkg-config --cflags --libs
# add-subdirectory  consumer built with the library in its own tree
# readme-example    README's C example built against the install and run
# debian-package    cpack -G DEB, dpkg -i into a throw-away root, consumer built
set -euo pipefail
case_name=$1 build=$2 work=$3 source=$4 libdir=$5 version=$6 generator=$7 cc=$8
prefix=$work/prefix
library=libTARNO.CommandLibrary.so
soname=$library.${version%%.*}
consumer=$source/tests/install/consumer

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs a consumer binary and checks that it made its round trip.
run_consumer() {
  local output
  output=$("$@") || fail "$* exited with $?"
  [[ $output == "round trip: "* ]] || fail "$*: unexpected output '$output'"
  echo "$output"
}

# Builds the C file $1 into $2 with the flags pkg-config gives for the .pc
# files in $3 (installed under the sysroot $4, if given).
build_with_pkg_config() {
  local flags modversion
  flags=$(PKG_CONFIG_LIBDIR=$3 PKG_CONFIG_SYSROOT_DIR=${4:-} pkg-config --cflags --libs TARNO.CommandLibrary) ||
    fail "pkg-config does not find TARNO.CommandLibrary in $3"
  modversion=$(PKG_CONFIG_LIBDIR=$3 pkg-config --modversion TARNO.CommandLibrary)
  [ "$modversion" = "$version" ] || fail "pkg-config version $modversion, expected $version"
  mkdir -p "$(dirname "$2")"
  # shellcheck disable=SC2086 # the flags are words
  "$cc" -Wall -Wextra -Werror "$1" $flags -o "$2"
}

# Fails unless the named library resolves to the one under $2.
expect_resolved_from() {
  local resolved
  resolved=$(ldd "$1" | awk -v name="$soname" '$1 == name { print $3 }')
  resolved=$(realpath -m "$resolved")
  [[ $resolved == "$(realpath -m "$2")"/* ]] || fail "$1 loads $soname from '${resolved}', not from $2"
}

installed_tree() {
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >/dev/null
  local lib=$prefix/$libdir
  local file
  for file in bin/tarno bin/tarno-sim include/tarno.h "$libdir/$library.$version" \
    "$libdir/pkgconfig/TARNO.CommandLibrary.pc" "$libdir/cmake/TARNO/TARNOConfig.cmake" \
    "$libdir/cmake/TARNO/TARNOConfigVersion.cmake" "$libdir/cmake/TARNO/TARNOTargets.cmake"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
  done
  [ "$(readlink "$lib/$library")" = "$soname" ] || fail "$library does not link to the soname"
  [ "$(readlink "$lib/$soname")" = "$library.$version" ] || fail "the soname does not link to $library.$version"
  local found
  found=$(readelf -d "$lib/$library.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$found" = "$soname" ] || fail "soname is '$found'"
  cmake -DLIBRARY="$lib/$library.$version" -DHEADER="$prefix/include/tarno.h" \
    -P "$source/tests/c_api/check_exports.cmake"
  # No installed file may point back into the build or the source tree (the
  # prefix itself may lie inside them).
  local file
  for file in "$lib"/cmake/TARNO/* "$lib"/pkgconfig/*; do
    if sed "s|$prefix||g" "$file" | grep -qF -e "$build" -e "$source"; then
      fail "$file names the build or source tree"
    fi
  done
  grep -qx "prefix=$prefix" "$lib/pkgconfig/TARNO.CommandLibrary.pc" || fail "the .pc file does not name $prefix"
  # The installed tools find the installed library by themselves.
  env -u LD_LIBRARY_PATH "$prefix/bin/tarno" --simulate info | grep -q '^serial_number ' || fail "installed tarno does not run"
  expect_resolved_from "$prefix/bin/tarno" "$lib"
}

staged_install() {
  local stage=$work/stage staged_prefix=/opt/tarno
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" --prefix "$staged_prefix" >/dev/null
  local pc_dir=$stage$staged_prefix/$libdir/pkgconfig
  grep -qx "prefix=$staged_prefix" "$pc_dir/TARNO.CommandLibrary.pc" || fail "the staged .pc file does not name $staged_prefix"
  build_with_pkg_config "$consumer/consumer.c" "$stage.consumer" "$pc_dir" "$stage"
  LD_LIBRARY_PATH=$stage$staged_prefix/$libdir run_consumer "$stage.consumer"
}

find_package_consumer() {
  local dir=$work/find-package
  rm -rf "$dir"
  cmake -S "$consumer" -B "$dir" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$dir.log" || { cat "$dir.log"; fail "configuring with find_package"; }
  grep -q "TARNO $version from $prefix/" "$dir.log" || { cat "$dir.log"; fail "find_package did not find $version in $prefix"; }
  cmake --build "$dir" >/dev/null
  expect_resolved_from "$dir/consumer" "$prefix/$libdir"
  run_consumer "$dir/consumer"
}

pkg_config_consumer() {
  build_with_pkg_config "$consumer/consumer.c" "$work/pkg-config/consumer" "$prefix/$libdir/pkgconfig"
  LD_LIBRARY_PATH=$prefix/$libdir run_consumer "$work/pkg-config/consumer"
}

add_subdirectory_consumer() {
  local dir=$work/add-subdirectory
  rm -rf "$dir"
  cmake -S "$consumer" -B "$dir" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DTARNO_SOURCE_DIR="$source" >/dev/null
  [ ! -e "$dir/tarno/tests" ] || fail "the library's tests are configured inside the application"
  cmake --build "$dir" >/dev/null
  run_consumer "$dir/consumer"
}

readme_example() {
  local dir=$work/readme
  mkdir -p "$dir"
  # The first indented block after the heading, indentation removed.
  awk '/^## Using the library from C/ { on = 1; next }
       on && /^    / { sub(/^    /, ""); print; seen = 1; next }
       on && seen && /^[^ ]/ { exit }
       on && seen { print }' "$source/README.md" >"$dir/example.c"
  grep -q 'int main' "$dir/example.c" || fail "no C example found in README.md"
  build_with_pkg_config "$dir/example.c" "$dir/example" "$prefix/$libdir/pkgconfig"
  LD_LIBRARY_PATH=$prefix/$libdir "$dir/example" || fail "README's example exited with $?"
}

debian_package() {
  local dir=$work/deb root=$work/deb/root
  rm -rf "$dir"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$dir" >/dev/null
  local packages=("$dir"/*.deb)
  if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
    fail "cpack made no single .deb"
  fi
  dpkg-deb -f "${packages[0]}" Depends | grep -q 'libc6' || fail "the package declares no run-time dependencies"
  # Only the package's own dependencies are missing from the empty root.
  dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless -i "${packages[0]}" >/dev/null 2>"$dir/dpkg.log" ||
    { cat "$dir/dpkg.log"; fail "dpkg -i"; }
  local listed
  listed=$(dpkg --root="$root" -L tarno-commandlibrary)
  local lib=/usr/$libdir
  for file in /usr/bin/tarno /usr/bin/tarno-sim /usr/include/tarno.h "$lib/$library" "$lib/$soname" \
    "$lib/$library.$version" "$lib/pkgconfig/TARNO.CommandLibrary.pc" "$lib/cmake/TARNO/TARNOConfig.cmake" \
    "$lib/cmake/TARNO/TARNOTargets.cmake"; do
    grep -qxF "$file" <<<"$listed" || fail "the package does not install $file"
  done
  grep -qx 'prefix=/usr' "$root$lib/pkgconfig/TARNO.CommandLibrary.pc" || fail "the packaged .pc file does not name /usr"
  build_with_pkg_config "$consumer/consumer.c" "$dir/consumer" "$root$lib/pkgconfig" "$root"
  LD_LIBRARY_PATH=$root$lib run_consumer "$dir/consumer"
  "$root/usr/bin/tarno" --simulate info | grep -q '^serial_number ' || fail "packaged tarno does not run"
}

case $case_name in
installed-tree) installed_tree ;;
staged-install) staged_install ;;
find-package) find_package_consumer ;;
pkg-config) pkg_config_consumer ;;
add-subdirectory) add_subdirectory_consumer ;;
readme-example) readme_example ;;
debian-package) debian_package ;;
*) fail "unknown case $case_name" ;;
esac

#!/bin/sh
# Installs the build into a DESTDIR and checks the tree.
#   check_install.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest "$cmake" --install "$build" --prefix /opt/adlersum >/dev/null
for f in bin/adlersum share/man/man1/adlersum.1.gz share/doc/adlersum/copyright share/doc/adlersum/changelog.gz; do
    [ -f "$dest/opt/adlersum/$f" ] || { echo "missing: $f"; exit 1; }
done
[ -x "$dest/opt/adlersum/bin/adlersum" ] || { echo "adlersum is not executable"; exit 1; }
# shellcheck disable=SC2086 # the wrapper is a command line
out=$(echo 97 98 99 | ${ADLERSUM_TEST_WRAPPER:-} "$dest/opt/adlersum/bin/adlersum")
[ "$out" = 38600999 ] || { echo "installed adlersum printed $out"; exit 1; }
echo "install tree complete"

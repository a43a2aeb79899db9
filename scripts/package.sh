#!/usr/bin/env bash
# Builds the Debian package of the game: a Release tree in build/package, then CPack from the same
# rules as `cmake --install`, with the package's dependencies found by dpkg-shlibdeps from the
# binaries. Prints the package's control data and where the .deb is.
#
#   bash scripts/package.sh        -> build/package/zven_<version>_<arch>.deb
#
# Programs go to /usr/games, where Debian keeps games (on the PATH Debian gives users, not on
# root's; the menu entry names the launcher by its full path). The version is the game's own
# (ZVEN_VERSION), plus +git<commits>.<hash> in a git checkout, so every rebuild after a commit
# upgrades an installed package. DEBFULLNAME and DEBEMAIL, when set, name the maintainer.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  scripts/setup.sh
fi

suffix=""
if git rev-parse --git-dir > /dev/null 2>&1; then
  suffix="+git$(git rev-list --count HEAD).$(git rev-parse --short HEAD)"
fi
maintainer_args=()
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer_args=(-DZVEN_PACKAGE_MAINTAINER="$DEBFULLNAME <$DEBEMAIL>")
fi

build=build/package
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZVEN_TESTS=OFF -DZVEN_BENCH=OFF -DZVEN_SANITIZE= \
  -DCMAKE_INSTALL_BINDIR=games \
  -DZVEN_PACKAGE_SUFFIX="$suffix" "${maintainer_args[@]}" > "$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/zven_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; exit 1; }

deb=$(ls "$build"/zven_*.deb)
dpkg-deb --info "$deb"
echo "package: $deb"

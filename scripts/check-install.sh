#!/usr/bin/env bash
# Installs a build into a throwaway prefix and checks that the installed program starts from
# there (its libraries found beside it) and that the desktop entry and icon are in place.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/dravontapp share/applications/dravontapp.desktop share/icons/hicolor/scalable/apps/dravontapp.svg; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
grep -q '^Exec=dravontapp$' "$prefix/share/applications/dravontapp.desktop" || { echo "desktop entry runs something else"; exit 1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$prefix/share/applications/dravontapp.desktop"; fi
# The installed program, with no build folder on its library path, refuses a bad identifier:
# it started, so it found its libraries.
out=$(cd / && env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$prefix/bin/dravontapp" --empresa a/b 2>&1 >/dev/null) && { echo "accepted a bad identifier"; exit 1; }
echo "$out" | grep -q 'given with --empresa cannot be used' || { echo "the installed program did not start: $out"; exit 1; }
echo "installed and started from $prefix"

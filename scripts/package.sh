#!/usr/bin/env bash
# Builds the Debian packages, sinkwin (the game and its checker) and sinkwin-ranking (the
# ranking server), from a release build with Debian's build flags (the release preset, in
# build-release/): only the programs and the files they install, then cpack -G DEB.
# Prints the path of each package made. Run again, it rebuilds only what changed.
# Usage: scripts/package.sh [OUTPUT_FOLDER]          (default: build-release/packages)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build-release/packages}")
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel 2 --target sinkwin_installed >&2
mkdir -p "$out"
log=$(cd "$out" && cpack -G DEB --config "$root/build-release/CPackConfig.cmake" -B "$out" 2>&1) || {
    echo "$log" >&2
    exit 1
}
rm -rf "$out/_CPack_Packages"
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log"

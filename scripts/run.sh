#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game (arguments go to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh dev
if [ -x build/bin/sinkwin ]; then
    exec build/bin/sinkwin "$@"
elif [ -x build/bin/sinkwin-check ]; then
    echo "run: the game is not built yet; starting the score checker instead" >&2
    exec build/bin/sinkwin-check "$@"
else
    echo "run: no program is built yet (the project has only its libraries so far)" >&2
    exit 1
fi

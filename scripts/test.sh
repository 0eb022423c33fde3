#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit and end-to-end) through CTest.
# Extra arguments go to ctest, e.g. scripts/test.sh -L unit  or  scripts/test.sh -R score
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh dev
ctest --preset dev --timeout 600 "$@"

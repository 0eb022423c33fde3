#!/usr/bin/env bash
# Hunts for tests that fail only now and then: builds the dev preset as scripts/test.sh does,
# then runs the whole CTest suite N times in a row while two busy loops keep both cores loaded,
# as on a shared machine. Not part of CI (it takes N times as long as the suite).
#   scripts/flake_hunt.sh N [CTEST ARGS...]     e.g. scripts/flake_hunt.sh 5  or  ... 3 -L e2e
# Keeps each run's console output and JUnit report under build/flake-hunt/<time>/ (printed at
# the start and the end). Prints at the end each test that failed at least once: in how many
# runs it ran and failed, and the end of its output in each failing run. Exit status 0 when
# no test failed, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-}
[[ $runs =~ ^[1-9][0-9]*$ ]] || {
    echo "usage: scripts/flake_hunt.sh N [CTEST ARGS...]" >&2
    exit 2
}
shift

scripts/build.sh dev

folder=$PWD/build/flake-hunt/$(date +%Y%m%d-%H%M%S)
mkdir -p "$folder"
echo "flake_hunt: $runs loaded runs; logs in $folder"

load_pids=()
stop_load() {
    local pid
    for pid in "${load_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    load_pids=()
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT
trap 'stop_load; exit 143' TERM
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    load_pids+=($!)
done

for ((run = 1; run <= runs; run++)); do
    start=$SECONDS
    status=0
    ctest --preset dev --timeout 600 --output-junit "$folder/run-$run.xml" "$@" \
        >"$folder/run-$run.log" 2>&1 || status=$?
    cp build/Testing/Temporary/LastTest.log "$folder/run-$run-LastTest.log" 2>/dev/null || true
    echo "flake_hunt: run $run of $runs: $(grep -E '^[0-9]+% tests passed' "$folder/run-$run.log" ||
        echo "no summary, ctest status $status") ($((SECONDS - start)) s)" | tee -a "$folder/times.txt"
done
stop_load

status=0
python3 - "$folder" "$runs" >"$folder/summary.txt" <<'EOF' || status=$?
import os
import re
import sys
import xml.etree.ElementTree as ET

folder, runs = sys.argv[1], int(sys.argv[2])
ran, failed = {}, {}
for run in range(1, runs + 1):
    path = os.path.join(folder, f"run-{run}.xml")
    if not os.path.exists(path):
        print(f"run {run}: no JUnit report (see run-{run}.log)")
        continue
    # What ctest said of each test ("***Failed  12.3 sec", "***Timeout 600.0 sec", ...).
    verdicts = {}
    with open(os.path.join(folder, f"run-{run}.log"), errors="replace") as log:
        for line in log:
            match = re.search(r"Test +#\d+: (\S+) \.*\s*(.*\S)", line)
            if match:
                verdicts[match.group(1)] = match.group(2)
    for case in ET.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        ran[name] = ran.get(name, 0) + 1
        if case.get("status") == "fail" or case.find("failure") is not None:
            output = (case.findtext("system-out") or "").rstrip().splitlines()
            reason = verdicts.get(name, "failed")
            failed.setdefault(name, []).append((run, reason, output[-40:]))

print()
if not failed:
    print(f"No test failed in {runs} loaded runs ({len(ran)} tests).")
    sys.exit(0)
width = max(len(name) for name in failed)
print(f"{'test':<{width}}  runs  failures")
for name in sorted(failed):
    print(f"{name:<{width}}  {ran[name]:>4}  {len(failed[name]):>8}")
for name in sorted(failed):
    for run, reason, output in failed[name]:
        print(f"\n=== {name}, run {run}: {reason} (last {len(output)} lines of its output)")
        print("\n".join(output))
sys.exit(1)
EOF
cat "$folder/summary.txt"
echo "flake_hunt: logs in $folder"
exit "$status"

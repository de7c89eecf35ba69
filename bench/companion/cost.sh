#!/usr/bin/env bash
# The companion's cost at 1 Hz beside `top -b -d 1` over the same window on the same machine:
# CPU time from the per-thread scheduler counters (/proc/PID/task/*/schedstat, nanoseconds on
# the CPU, precise where clock ticks are not), scaled to a minute, and the companion's peak RSS.
#
#   bench/companion/cost.sh [SECONDS] [ORVAX] [COMPANION OPTIONS...]   (default: 60 seconds, build/orvax)
#
# Options after the first two go to the companion, e.g. --node-exporter http://127.0.0.1:9100.
# With --node-exporter, libcurl alone is measured in the same window too: the companion's request
# once a second through one kept handle, nothing parsed or written (bench/companion/CurlFloor.cpp,
# built beside ORVAX as bench/companion/orvax_curl_floor), the least any libcurl scraper costs.
#
# Both start, settle for 3 seconds, then are measured for SECONDS; the start-up is not counted.
set -euo pipefail
seconds=${1:-60}
orvax=${2:-build/orvax}
shift $(( $# < 2 ? $# : 2 ))
source "$(dirname "$0")/../cost-common.sh"
container=$scratch  # in memory, as $XDG_RUNTIME_DIR is

"$orvax" companion --interval 1 --container "$container" "$@" & pids+=($!); companion=$!
top -b -d 1 > /dev/null & pids+=($!); top=$!
floor=""
args=("$@")
for i in "${!args[@]}"; do
  if [ "${args[$i]}" = --node-exporter ] && [ -n "${args[$((i + 1))]:-}" ]; then
    floorProgram=$(dirname "$orvax")/bench/companion/orvax_curl_floor
    if [ -x "$floorProgram" ]; then
      "$floorProgram" "${args[$((i + 1))]}" 2> /dev/null & pids+=($!); floor=$!
    else
      echo "no $floorProgram: libcurl alone not measured" >&2
    fi
  fi
done
sleep 3
c0=$(cpu_ns "$companion"); t0=$(cpu_ns "$top"); f0=$([ -n "$floor" ] && cpu_ns "$floor" || echo 0)
sleep "$seconds"
c1=$(cpu_ns "$companion"); t1=$(cpu_ns "$top"); f1=$([ -n "$floor" ] && cpu_ns "$floor" || echo 0)
hwm=$(awk '/^VmHWM/ {print $2}' /proc/"$companion"/status)
procs=$(ls -d /proc/[0-9]* | wc -l)

awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v f=$((f1 - f0)) -v s="$seconds" -v hwm="$hwm" -v n="$procs" 'BEGIN {
  cm = c / 1e6 * 60 / s; tm = t / 1e6 * 60 / s
  printf "window            %d s, %d processes\n", s, n
  printf "companion CPU     %.1f ms per minute\n", cm
  printf "top -b -d 1 CPU   %.1f ms per minute\n", tm
  printf "ratio             %.3f (target at most 0.25)\n", (tm > 0 ? cm / tm : 0)
  if (f > 0) printf "libcurl alone     %.1f ms per minute, ratio %.3f\n", f / 1e6 * 60 / s, (tm > 0 ? f / 1e6 * 60 / s / tm : 0)
  printf "companion peak RSS %.1f MB (target under 8)\n", hwm / 1024
}'
doc=$(find "$container" -name snapshot.json | head -n 1)
"$orvax" validate "$doc" > /dev/null && echo "last document   valid"

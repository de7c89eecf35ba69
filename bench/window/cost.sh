#!/usr/bin/env bash
# What `orvax window` costs, under Xvfb (no compositor):
#   - CPU time per minute when nothing changes: a snapshot written once and left alone, so the
#     only wake-up is the timeline's reload date;
#   - CPU time per minute when the snapshot is replaced once a second (the companion at 1 Hz),
#     for each family at scale 2, and for the extra-large one at the window's own scale of 1;
#   - time from starting the program to its first drawn frame (from the frame trace that
#     ORVAX_WINDOW_TRACE turns on), median of five starts;
#   - resident memory (VmRSS) at the end of each run and its peak (VmHWM);
#   - the dashboard bench's yardstick before and after, when the bench is built beside ORVAX.
# CPU time comes from the per-thread scheduler counters (/proc/PID/task/*/schedstat, nanoseconds
# on the CPU), scaled to a minute; the window's start-up is not counted.
#
#   bench/window/cost.sh [SECONDS] [ORVAX]     (default: 60 seconds per run, build/orvax)
set -euo pipefail
seconds=${1:-60}
orvax=${2:-build/orvax}
source "$(dirname "$0")/../cost-common.sh"
work=$scratch

# A display of our own; Xvfb picks a free number and tells it on the fd.
exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1920x1200x24 -nolisten tcp 2> "$work/xvfb.log" & pids+=($!)
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
# No accessibility bridge, no config of the user's.
export NO_AT_BRIDGE=1 GTK_A11Y=none XDG_CONFIG_HOME="$work/config" ORVAX_WINDOW_TRACE=1
mkdir -p "$work/still" "$work/live"
"$orvax" sample > "$work/still/snapshot.json"

# Starts the window on CONTAINER with the remaining arguments; waits for its first frame.
start_window() {
  local container=$1; shift
  : > "$work/trace"
  "$orvax" window --container "$container" "$@" 2> "$work/trace" & pids+=($!); window=$!
  for _ in $(seq 400); do grep -q "frame 1 drawn" "$work/trace" && return 0; sleep 0.025; done
  echo "the window drew nothing: $(cat "$work/trace")" >&2; exit 1
}

# Measures the running window for $seconds: "CPU-ms-per-minute frames RSS-kB HWM-kB".
measure() {
  sleep 2  # settle
  local f0 c0 c1 f1
  f0=$(grep -c "drawn" "$work/trace" || true); c0=$(cpu_ns "$window")
  sleep "$seconds"
  c1=$(cpu_ns "$window"); f1=$(grep -c "drawn" "$work/trace" || true)
  awk -v c=$((c1 - c0)) -v s="$seconds" -v f=$((f1 - f0)) \
      -v rss="$(awk '/^VmRSS/ {print $2}' /proc/"$window"/status)" \
      -v hwm="$(awk '/^VmHWM/ {print $2}' /proc/"$window"/status)" \
      'BEGIN { printf "%.1f %d %d %d", c / 1e6 * 60 / s, f, rss, hwm }'
}

stop_window() { kill "$window"; wait "$window" 2>/dev/null || true; }

# The dashboard bench's yardstick (cairo's own PNG writer on the extra-large frame), taken before
# and after the runs: this machine's speed drifts, so the figures are read beside it.
bench=$(dirname "$orvax")/bench/dashboard/orvax_dashboard_bench
yardstick() {
  if [ ! -x "$bench" ]; then echo "(no $bench)"; return; fi
  "$bench" --benchmark_filter='^BM_CairoWriteToPng/extraLarge$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2> /dev/null | awk '/_median/ { print $2, $3 }'
}
before=$(yardstick)

families=(small medium large)
"$orvax" tree --family extraLarge > /dev/null 2>&1 && families+=(extraLarge)

echo "orvax window under Xvfb ($DISPLAY), $seconds s per run, $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-36s %12s %7s %9s %9s\n" "run" "CPU ms/min" "frames" "RSS MB" "peak MB"
row() { read -r cpu frames rss hwm <<< "$2"; printf "%-36s %12s %7s %9.1f %9.1f\n" "$1" "$cpu" "$frames" "$((rss))e-3" "$((hwm))e-3"; }

# Idle: nothing changes. Reload dates come every 60 s, so a run of a minute sees one.
start_window "$work/still" --family small
row "idle, small, scale 1" "$(measure)"
stop_window
start_window "$work/still" --family medium --scale 2
row "idle, medium, scale 2" "$(measure)"
stop_window

# The companion replaces the snapshot every second.
"$orvax" companion --interval 1 --container "$work/live" > /dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do [ -s "$work/live/snapshot.json" ] && break; sleep 0.05; done
for family in "${families[@]}"; do
  start_window "$work/live" --family "$family" --scale 2
  row "1 Hz snapshots, $family, scale 2" "$(measure)"
  stop_window
done
# The extra-large window as started with no --scale, on this display of scale factor 1: a quarter
# of the pixels of the rows above (on a monitor of factor 2 it draws as the scale-2 row).
start_window "$work/live" --family extraLarge
row "1 Hz snapshots, extraLarge, scale 1" "$(measure)"
stop_window

# Time to first frame: from just before exec to the frame's own time stamp.
firsts=()
for _ in 1 2 3 4 5; do
  t0=$(date +%s.%N)
  start_window "$work/still" --family medium --scale 2
  t1=$(sed -n 's/.*frame 1 drawn at \([0-9.]*\).*/\1/p' "$work/trace")
  firsts+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }')")
  stop_window
done
printf "time to first frame, medium, scale 2: %s ms (median of %s)\n" \
  "$(printf '%s\n' "${firsts[@]}" | sort -n | sed -n 3p)" "$(printf '%s ' "${firsts[@]}")"
echo "yardstick, cairo's PNG writer on the extra-large frame (median of 3): $before before the runs, $(yardstick) after"

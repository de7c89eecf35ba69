# Sourced by the cost scripts: a scratch directory in memory (as $XDG_RUNTIME_DIR is), the
# processes started (stopped at exit), and per-thread CPU time from the scheduler's counters.
scratch=$(mktemp -d -p /dev/shm)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cpu_ns() {  # total on-CPU nanoseconds of every thread of PID
  local total=0 t ns
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ < "$t" && total=$((total + ns))
  done
  echo "$total"
}

# Sourced by the set-up, demo and test scripts: runs each step quietly, one line each, with its
# output kept in a log that is shown only when the step fails.
log_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-logs"
mkdir -p "$log_dir"

# step "what is done" LOGNAME command...
step() {
  local what=$1 name=$2
  shift 2
  local log="$log_dir/$name.log"
  printf '%s\n' "$what"
  if ! "$@" >"$log" 2>&1; then
    echo "failed: $what (log: build-logs/$name.log)" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

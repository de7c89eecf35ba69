#!/usr/bin/env bash
# Cold start: a fresh `orvax render --scale 2` process (document read and decoded, fonts set up,
# laid out, drawn, PNG written) against the yardstick, rsvg-convert drawing Orvax's own SVG of the
# same picture at the same pixel size, in the same run; and the peak RSS of both.
#
#   bench/cold/cold-start.sh [BUILD_DIR] [FAMILY...]     (default: build, and small medium large)
#
# Needs hyperfine and rsvg-convert (scripts/setup.sh installs them). Prints, per family, the mean
# times, their ratio, and the peak RSS of each; quote the ratios.
set -euo pipefail
build=${1:-build}
shift $(( $# > 0 ? 1 : 0 ))
families=("$@")
(( ${#families[@]} )) || families=(small medium large)
orvax=$(realpath "$build/orvax")
for tool in hyperfine rsvg-convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "cold-start: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The sample record as the companion would leave it, read a minute after it was written.
mkdir -p "$work/container"
"$orvax" sample > "$work/container/snapshot.json"
now=$(python3 -c 'import json,sys; print(int(json.load(open(sys.argv[1]))["timestamp"] + 978307200 + 60))' \
      "$work/container/snapshot.json")

# Peak resident set of one run of a command, in MiB.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f", $1 / 1024}'; }

printf '%-12s %14s %14s %8s %14s %14s\n' family "orvax render" rsvg-convert ratio "orvax RSS" "rsvg RSS"
for family in "${families[@]}"; do
  render=("$orvax" render --family "$family" --scale 2 --container "$work/container" --now "$now")
  "${render[@]}" --format svg --output "$work/$family.svg"
  "${render[@]}" --output "$work/$family.png"
  read -r width height < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$work/$family.png")
  rsvg=(rsvg-convert --width "$width" --height "$height" --output "$work/$family-rsvg.png" "$work/$family.svg")
  hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/$family.json" \
    "${render[*]} --output $work/$family.png" "${rsvg[*]}" >/dev/null 2>"$work/hyperfine.log" ||
    { cat "$work/hyperfine.log" >&2; exit 1; }
  read -r ours theirs < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(r[0]["mean"], r[1]["mean"])' "$work/$family.json")
  awk -v f="$family" -v a="$ours" -v b="$theirs" -v ra="$(peak "${render[@]}" --output "$work/$family.png")" \
      -v rb="$(peak "${rsvg[@]}")" 'BEGIN { printf "%-12s %11.1f ms %11.1f ms %8.2f %10s MiB %10s MiB\n", f, a * 1000, b * 1000, a / b, ra, rb }'

done

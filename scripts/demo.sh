#!/usr/bin/env bash
# Set-up, release build, then the main job: this machine, sampled once by the companion, drawn as
# the extra-large widget (the sample record, offline, where the machine offers nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
bash scripts/setup.sh
step "configuring" configure cmake --preset release
step "building" build cmake --build --preset release
container=$(mktemp -d)
trap 'rm -rf "$container"' EXIT
echo "sampling this machine"
./build/orvax companion --once --container "$container" ||
  echo "the companion could not sample this machine: drawing the sample record"
./build/orvax render --family extraLarge --container "$container" "$@"   # writes orvax-extraLarge.png
[ $# -gt 0 ] || echo "wrote orvax-extraLarge.png"

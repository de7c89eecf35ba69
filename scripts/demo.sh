#!/usr/bin/env bash
# Set-up, release build, then the main job: render the widget from the current snapshot.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
bash scripts/setup.sh
step "configuring" configure cmake --preset release
step "building" build cmake --build --preset release
./build/orvax render "$@"   # writes orvax-small.png
[ $# -gt 0 ] || echo "wrote orvax-small.png"

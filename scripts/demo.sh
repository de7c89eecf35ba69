#!/usr/bin/env bash
# Set-up, release build, then the main job: render the widget from the current snapshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
./build/orvax render "$@"   # writes orvax-small.png

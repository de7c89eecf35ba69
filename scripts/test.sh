#!/usr/bin/env bash
# Set-up, release build, then the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
bash scripts/setup.sh
step "configuring" configure cmake --preset release
step "building" build cmake --build --preset release
echo "testing"
ctest --preset release -j2

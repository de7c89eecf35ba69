#!/usr/bin/env bash
# Installs the release build into a scratch prefix, builds the consumer project against it, and
# packages, installs, runs and removes the Debian package. Run after the release build.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "installing into a scratch prefix"
cmake --install build --prefix "$scratch/prefix" >/dev/null
test -f "$scratch/prefix/share/man/man1/orvax.1"
bash -n "$scratch/prefix/share/bash-completion/completions/orvax"
PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --exists --print-errors orvax

echo "building the consumer project against it"
cmake -S tests/consumer -B "$scratch/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
"$scratch/consumer/orvax_consumer" --version | grep -q '^orvax_consumer '
"$scratch/consumer/orvax_consumer" render --output "$scratch/consumer.png"
test -s "$scratch/consumer.png"

echo "packaging, installing and removing the Debian package"
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/orvax_*.deb | head -n 1)
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get install -y -qq "./$deb" >/dev/null
/usr/bin/orvax --version
(cd "$scratch" && /usr/bin/orvax render --output "$scratch/installed.png" && test -s "$scratch/installed.png")
/usr/bin/orvax sample | /usr/bin/orvax validate -
$sudo apt-get remove -y -qq orvax >/dev/null
! command -v orvax >/dev/null || [ "$(command -v orvax)" != /usr/bin/orvax ]
echo "install checks passed"

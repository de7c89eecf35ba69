#!/usr/bin/env bash
# Installs the Debian 12 packages Orvax builds and tests with; does nothing when all are present.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang pkg-config
      libsimdjson-dev libcairo2-dev libpango1.0-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev
      libpng-dev zlib1g-dev libcli11-dev fonts-jetbrains-mono fonts-dejavu-core
      libgtest-dev libgmock-dev libbenchmark-dev)
pkgs+=(poppler-utils)  # pdftoppm, for checking PDF output in the backend tests
pkgs+=(clang-16 libclang-rt-16-dev)  # the fuzz preset: std::expected with libstdc++ needs clang 16
pkgs+=(locales)  # the header clock's tests follow en_US, en_GB and de_DE time conventions
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Generate the locales those tests use, only the ones not yet installed.
gen=()
for l in en_US en_GB de_DE; do
  locale -a 2>/dev/null | grep -qix "$l.utf-\?8" || gen+=("$l")
done
if ((${#gen[@]})); then
  for l in "${gen[@]}"; do
    if grep -q "^# *$l.UTF-8 UTF-8" /etc/locale.gen; then
      $sudo sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    elif ! grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen; then
      echo "$l.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  done
  $sudo locale-gen >/dev/null
fi

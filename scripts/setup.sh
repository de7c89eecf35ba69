#!/usr/bin/env bash
# Installs the Debian 12 packages Orvax builds and tests with; does nothing when all are present.
set -euo pipefail
source "$(dirname "$0")/steps.sh"
pkgs=(cmake ninja-build g++ clang pkg-config
      libsimdjson-dev libcairo2-dev libpango1.0-dev libharfbuzz-dev libfreetype-dev libfontconfig-dev
      libpng-dev libdeflate-dev zlib1g-dev libcli11-dev fonts-jetbrains-mono fonts-dejavu-core
      libgtest-dev libgmock-dev libbenchmark-dev)
pkgs+=(poppler-utils)  # pdftoppm, for checking PDF output in the backend tests
pkgs+=(libglib2.0-dev)  # GDBus, for the companion's logind and udisks2 queries
pkgs+=(dbus-daemon python3-dbusmock)  # a private bus and mock services for the companion's D-Bus tests
pkgs+=(clang-16 libclang-rt-16-dev)  # the fuzz preset: std::expected with libstdc++ needs clang 16
pkgs+=(dpkg-dev)  # dpkg-shlibdeps: the Debian package's dependencies
pkgs+=(libgtk-3-dev libgtk-layer-shell-dev xvfb xdotool imagemagick)  # orvax window, and its tests under Xvfb
pkgs+=(sway grim)  # the window's tests on Wayland: a headless sway, and its screenshots
pkgs+=(locales)  # the header clock's tests follow en_US, en_GB and de_DE time conventions
pkgs+=(libcurl4-openssl-dev)  # the companion's HTTP client for remote machines
pkgs+=(prometheus-node-exporter prometheus)  # the remote-machine tests start both on free local ports
pkgs+=(libgoogle-perftools-dev)  # tcmalloc, the drawing programs' allocator
# PNG compression; elsewhere libdeflate does it alone.
if [ "$(dpkg --print-architecture)" = amd64 ]; then pkgs+=(libisal-dev); fi
pkgs+=(hyperfine librsvg2-bin)  # bench/cold/cold-start.sh: timing, and rsvg-convert as its yardstick
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  step "updating the package lists" apt-update $sudo apt-get update
  step "installing ${#missing[@]} Debian packages: ${missing[*]}" apt-install \
    env DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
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
  step "generating the locales ${gen[*]}" locale-gen $sudo locale-gen
fi

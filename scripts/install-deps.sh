#!/usr/bin/env bash
# Installs the Debian 12 packages Kestrel needs to build, test and run its tools.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config binutils ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libfontconfig-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev libx11-dev
  libxext-dev libxtst-dev libxdamage-dev
  libsndfile1-dev libebur128-dev
  fonts-roboto-unhinted xvfb xauth
  clang libclang-rt-14-dev
  dpkg-dev file lintian
  lv2-dev liblilv-dev sordi jalv jackd2
  pipewire pipewire-bin wireplumber dbus
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running, testing and the
# side-by-side benchmark run (cairo, for its drawing anchor) need, and the
# German locale that the decimal-comma tests run under. Without python3 the
# layering tests, and without clang the clang warning tests (the web client,
# every header of the program together), are left out of the suite, so both are
# installed; Xvfb gives the whole-program measure its display when none is
# set.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libfontconfig-dev
  libproj-dev proj-data
  libjpeg-dev libpng-dev libtiff-dev zlib1g-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev
  python3 clang xvfb
  fonts-liberation fonts-dejavu-core
  locales
  dbus-daemon
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# A locale that writes 51,5 for 51.5: numbers must come out the same under it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $sudo localedef -i de_DE -c -f UTF-8 -A /usr/share/locale/locale.alias de_DE.UTF-8
fi

#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Quellbrix, plus
# any package named on the command line. Does nothing when all are present.
set -euo pipefail

PKGS=(
  g++ cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-image-formats-plugins
  libgl-dev
  nlohmann-json3-dev qcoro-qt6-dev
  zlib1g-dev libpng-dev libjpeg-dev libsqlite3-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils qpdf
  dbus
  xvfb xauth openbox xdotool x11-utils imagemagick
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils wmctrl
  mingw-w64 binutils-mingw-w64-x86-64
  fonts-material-design-icons-iconfont
)

PKGS+=("$@")

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

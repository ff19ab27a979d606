#!/usr/bin/env bash
# Installs every system package that building, testing and running the program needs.
# Idempotent: packages already present are left alone, and apt is not touched when nothing is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache make
  clang-14 libclang-rt-14-dev lld-14
  libgmp-dev libmpfr-dev libpcre2-dev libicu-dev
  libimgui-dev libsdl2-dev libgl-dev librsvg2-dev libcairo2-dev libstb-dev
  fonts-dejavu-core fonts-dejavu-extra
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils libgl1-mesa-dri imagemagick
  wamerican wordnet-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 || { echo "need root or sudo to install packages" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

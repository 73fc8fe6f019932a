#!/usr/bin/env bash
# Installs the Debian 12 packages the station needs to build, run and test.
# Idempotent: packages already present are not touched, so a second run is quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-serialport-dev
  libqt6sql6-sqlite libqt6sql6-odbc libqt6opengl6-dev libqt6openglwidgets6 libqt6svg6
  libgl-dev libglu1-mesa-dev libjpeg-dev
  gsoap libgsoap-dev unixodbc unixodbc-dev tdsodbc libsqliteodbc
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-wqy-microhei socat python3 poppler-utils desktop-file-utils
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

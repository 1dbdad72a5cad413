#!/usr/bin/env bash
# Installs the Debian packages Quillmark needs to build, test and run, when any is missing.
# Works as root or through sudo; does nothing when everything is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools
  libjpeg62-turbo-dev libgif-dev libpng-dev zlib1g-dev librsvg2-dev libzint-dev libqpdf-dev liblcms2-dev libzip-dev
  librsvg2-bin
  libjpeg-turbo-progs
  libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool xclip
  dbus at-spi2-core python3-gi gir1.2-atspi-2.0
  fonts-liberation2 fontconfig
  fonts-noto-core fonts-noto-cjk   # the desktop's fonts for every script: texts fall back to them per character
  python3
  cups printer-driver-cups-pdf poppler-utils qpdf
  printer-driver-dymo printer-driver-ptouch   # tests only: label printers' own CUPS drivers
  ghostscript   # tests only: renders a PDF/X file and reports what it finds wrong
  zbar-tools dmtx-utils libzxing-dev   # tests only: the scanners that read printed barcodes back
  glabels-data
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

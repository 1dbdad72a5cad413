#!/usr/bin/env bash
# Builds Quillmark and starts it. Arguments are passed to the program (design files to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target quillmark
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo
  echo "Built build/quillmark, but there is no display here (DISPLAY is not set), so its window"
  echo "cannot open. Start it from a desktop session, or under a virtual display with"
  echo "  xvfb-run -a build/quillmark"
  echo "or use its command-line modes, which need no display:"
  echo
  build/quillmark --help
  exit 0
fi
exec build/quillmark "$@"

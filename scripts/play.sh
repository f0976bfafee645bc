#!/usr/bin/env bash
# Installs what is missing, builds orbek and plays the demo game in a window.
# Extra arguments are passed to orbek (for example -FPS or -GL).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target orbek
cd games/demo
exec ../../build/src/app/orbek DEMO.WDL -WND "$@"

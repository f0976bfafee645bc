#!/usr/bin/env bash
# Installs what is missing, builds orbek and plays the demo game in a window.
# Extra arguments are passed to orbek (for example -FPS or -GL).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target orbek demo_game
# The demo's script and map are copied and its pictures drawn into build/games/demo.
cd build/games/demo
# "-d INTRO" plays the demo's intro animation before the level.
exec ../../src/app/orbek DEMO.WDL -WND -d INTRO "$@"

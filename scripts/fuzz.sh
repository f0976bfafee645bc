#!/usr/bin/env bash
# Builds one fuzz target with clang 16, AddressSanitizer and UndefinedBehaviorSanitizer, and runs it on
# one job for SECONDS (default 600), starting from its seed files in fuzz/*/corpus/NAME.
#
#   scripts/fuzz.sh TARGET [SECONDS]
#
# Targets: fuzz_wrs fuzz_pcx fuzz_pbm fuzz_tx fuzz_midi_read fuzz_wav_read fuzz_flic (resources), fuzz_script_parse fuzz_mdl_read (script),
# fuzz_expr_compile fuzz_action_run (actions), fuzz_save_read (saves), fuzz_map_read fuzz_movement (world). A crash leaves its input as crash-* in the current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
  sed -n '2,8p' "$0" >&2
  exit 2
fi
target=$1
seconds=${2:-600}
bash scripts/setup.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DORBEK_FUZZ=ON -DORBEK_TESTS=OFF -DORBEK_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "$target"
binary=$(find build-fuzz/fuzz -type f -name "$target" | head -n 1)
corpus=build-fuzz/corpus/$target
mkdir -p "$corpus"
seeds=()
for dir in fuzz/*/corpus/"${target#fuzz_}"; do
  if [ -d "$dir" ]; then seeds+=("$dir"); fi
done
# A script statement holds up to 7999 characters besides its white space: the expression compiler
# takes inputs of that size, beyond libFuzzer's usual 4096 bytes.
limits=()
if [ "$target" = fuzz_expr_compile ]; then limits+=(-max_len=16384); fi
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=4096 "${limits[@]}" "$corpus" "${seeds[@]}"

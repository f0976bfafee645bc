#!/usr/bin/env bash
# The whole test suite a second time, built with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own (build-asan): the first fault of either kind ends the process and fails its test.
# The crash filter's death tests fault on purpose and are left out by their label.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Warnings are the first build's business: gcc warns differently with the sanitizers' instrumentation.
cmake -S . -B build-asan -G Ninja -DORBEK_SANITIZE=ON -DORBEK_BENCH=OFF >/dev/null
cmake --build build-asan
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE deliberate_fault

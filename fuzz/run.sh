#!/usr/bin/env bash
# Builds the zip fuzz target with clang and runs it for a bounded time (VX_FUZZ_SECONDS, default 60).
# A crash, a sanitizer report, a leak or a hang fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${VX_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${VX_FUZZ_SECONDS:-60}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVX_BUILD_FUZZ=ON -DVX_SANITIZE=ON -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF
cmake --build "$build_dir" --target zip_fuzz

corpus="$build_dir/fuzz/corpus"
artifacts="$build_dir/fuzz/artifacts/"
mkdir -p "$corpus" "$artifacts"
/usr/bin/python3 fuzz/make_seeds.py "$corpus"
"$build_dir/fuzz/zip_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict=fuzz/zip.dict -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus"

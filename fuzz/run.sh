#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time (VX_FUZZ_SECONDS each, default
# 45): the zip reader, the import of whole archives, the DrawingML geometry model and its rendering, then
# the stored road of image collections' shape images (shape XML of either kind); the shape targets run
# each input a second time with the XML library running out of memory.
# A crash, a sanitizer report, a leak or a hang fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

# Text in SVG shapes loads fontconfig, whose caches live until exit: the tests' suppressions of
# third-party caches hold here too.
export LSAN_OPTIONS="suppressions=$PWD/tests/toolkit/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
build_dir="${VX_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${VX_FUZZ_SECONDS:-45}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVX_BUILD_FUZZ=ON -DVX_SANITIZE=ON -DVX_BUILD_TESTS=OFF -DVX_BUILD_BENCH=OFF
cmake --build "$build_dir" --target zip_fuzz import_fuzz drawingml_fuzz shape_xml_fuzz

# run_target NAME SEED_SCRIPT [DICTIONARY]: seeds a corpus of its own and fuzzes for the time given.
run_target() {
  local name="$1" seeds="$2" dict="${3:-fuzz/zip.dict}"
  local corpus="$build_dir/fuzz/corpus-$name"
  local artifacts="$build_dir/fuzz/artifacts-$name/"
  mkdir -p "$corpus" "$artifacts"
  /usr/bin/python3 "$seeds" "$corpus"
  "$build_dir/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$dict" -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus"
}

run_target zip_fuzz fuzz/make_seeds.py
run_target import_fuzz fuzz/make_import_seeds.py
run_target drawingml_fuzz fuzz/make_drawingml_seeds.py fuzz/drawingml.dict
run_target shape_xml_fuzz fuzz/make_shape_xml_seeds.py fuzz/drawingml.dict

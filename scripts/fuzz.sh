#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, seeds a corpus from the test
# fixtures and the sample files, and runs each target for its share of SECONDS
# (default 60). Fails on the first crash, leak, sanitizer report or timeout; the input
# that caused it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DLUMENO_FUZZ=ON -DLUMENO_SANITIZE=ON -DLUMENO_VIEWERS=OFF -DLUMENO_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target fuzzers
mapfile -t targets < "$build/fuzz/targets.txt"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/make_corpus" "$seeds"
for dir in ../shared/samples samples; do
  [ -d "$dir" ] || continue
  find "$dir" -type f ! -name LICENSE ! -name '*.md' ! -name '*.txt' -print0 |
    while IFS= read -r -d '' file; do cp "$file" "$seeds/sample_$(basename "$file")"; done
done

# Image seeds for fuzz_image, whose first byte picks the type: 0 DDS, 1 TGA, 2 PNG, 3 BMP.
image_type=(dds tga png bmp)
for dir in ../shared/samples samples; do
  [ -d "$dir" ] || continue
  for index in 0 1 2 3; do
    find "$dir" -type f -iname "*.${image_type[index]}" -print0 |
      while IFS= read -r -d '' file; do
        { printf "\\x0$index"; cat "$file"; } > "$seeds/image_$(basename "$file")"
      done
  done
done

share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # The image library leaks some of its own buffers on PNG files; that is not ours to find.
  leaks=1
  [ "$target" != fuzz_image ] || leaks=0
  echo "== $target for ${share}s"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=$leaks" "$build/fuzz/$target" -detect_leaks=$leaks -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$corpus" "$seeds"
done

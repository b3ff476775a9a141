#!/usr/bin/env bash
# Installs the dependencies, builds the converter and runs it on the bundled sample:
# a dump of samples/crate.ogf, then the crate in every output format, in out/.
# SKIP_INSTALL=1 skips the package installation; BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_INSTALL:-0}" = 1 ] || bash scripts/install-deps.sh
build=${BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target morvane
morvane=$build/convert/morvane
sample=samples/crate.ogf

echo
echo "== morvane 0 $sample"
"$morvane" 0 "$sample" || true

mkdir -p out
extensions=(obj ase smd lwo dae dxf stl ms3d ogf)
written=() skipped=() failed=()
for format in 1 2 3 4 5 6 7 8 9; do
  destination=out/crate.${extensions[format - 1]}
  rm -f "$destination"
  echo
  echo "== morvane $format $sample $destination"
  output=$("$morvane" "$format" "$sample" "$destination" 2>&1) || true
  echo "$output"
  if [[ $output == *"not supported yet"* ]]; then
    skipped+=("$format")
  elif [ -f "$destination" ]; then
    written+=("$destination")
  elif [ "$format" = 4 ] && [[ $output == *"OK, ["* ]]; then
    : # the LWO slot writes no file
  else
    failed+=("$format")
  fi
done

echo
echo "The crate was converted into $(pwd)/out/:"
for file in "${written[@]}"; do
  printf '  %-16s %8d bytes\n' "$file" "$(stat -c %s "$file")"
done
[ ${#skipped[@]} -eq 0 ] || echo "Formats not supported yet: ${skipped[*]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "Formats that failed: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the dependencies, builds the programs and runs them on the bundled sample:
# a dump of samples/crate.ogf, the crate in every output format in out/ (out/crate.glb
# with its textures inside, found through samples/Lumeno.cfg), the whole samples/
# folder in one run into out/folder/, and the crate shown textured in quenby (under
# Xvfb when there is no display), saved as out/quenby.png.
# SKIP_INSTALL=1 skips the package installation; BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_INSTALL:-0}" = 1 ] || bash scripts/install-deps.sh
build=${BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
morvane=$build/convert/morvane
sample=samples/crate.ogf

echo
echo "== morvane 0 $sample"
"$morvane" 0 "$sample" || true

mkdir -p out
extensions=(obj ase smd lwo dae dxf stl ms3d ogf glb)
written=() failed=()
for format in 1 2 3 4 5 6 7 8 9 10; do
  destination=out/crate.${extensions[format - 1]}
  rm -f "$destination"
  echo
  echo "== morvane $format $sample $destination"
  # The glTF output stores the textures; they are found from the sample's folder,
  # where its Lumeno.cfg is.
  if [ "$format" = 10 ]; then
    convert=(env -C samples "$(realpath "$morvane")" "$format" crate.ogf "$(pwd)/$destination")
  else
    convert=("$morvane" "$format" "$sample" "$destination")
  fi
  if "${convert[@]}" && [ -f "$destination" ]; then
    written+=("$destination")
  else
    failed+=("$format")
  fi
done

echo
echo "The crate was converted into $(pwd)/out/:"
for file in "${written[@]}"; do
  printf '  %-16s %8d bytes\n' "$file" "$(stat -c %s "$file")"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Formats that failed: ${failed[*]}" >&2
  exit 1
fi

# The same for a whole folder: every model under samples/ mirrored into out/folder/,
# converted in parallel; a second run would rewrite only what changed.
echo
echo "== morvane 10 samples out/folder"
env -C samples "$(realpath "$morvane")" 10 . "$(pwd)/out/folder"
find out/folder -type f | sort | sed 's/^/  /'

echo
echo "== quenby samples/crate.ogf"
bash scripts/show.sh "$build"

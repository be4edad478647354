#!/usr/bin/env bash
# The SVG gate over real files: Debian's clip art, electronics parts (Illustrator's entities, fonts in
# style sheets) and icon themes, unpacked into a scratch folder (never installed), every file measured
# by svg_corpus_bench in a child of its own, in parallel parts; then each file refused or over the
# target, and the totals of all parts.
#
# usage: bench/graphics/svg-corpus-measure.sh BUILD_FOLDER [SCRATCH_FOLDER [JOBS]]
# The scratch folder keeps the packages and what they unpack to: a second run reuses them.
set -euo pipefail

build=$(realpath "${1:?usage: $0 BUILD_FOLDER [SCRATCH_FOLDER [JOBS]]}")
scratch=${2:-$(mktemp -d -t svg-corpus.XXXXXX)}
jobs=${3:-4}
bench="$build/bench/graphics/svg_corpus_bench"
[ -x "$bench" ] || { echo "no $bench: build the target svg_corpus_bench" >&2; exit 2; }

packages=(openclipart-svg fritzing-parts deepin-icon-theme mate-icon-theme gnome-icon-theme-gartoon
  adwaita-icon-theme)

mkdir -p "$scratch/unpacked"
cd "$scratch"
for package in "${packages[@]}"; do
  compgen -G "${package}_*.deb" >/dev/null || apt-get download -qq "$package"
  [ -d "unpacked/$package" ] || dpkg-deb -x "${package}"_*.deb "unpacked/$package"
done

find unpacked -name '*.svg' -type f | sort >files.txt
rm -f part.*
split -n "l/$jobs" -d files.txt part.
for part in part.??; do
  "$bench" <"$part" >"$part.out" &
done
wait

cat part.??.out | grep -v '^files \|^  refused for \|^let through: \|^gate ' || true
cat part.??.out | awk '
  /^files / {
    files += $2; unparsed += $7; refused += $9
    sub(/.*: /, ""); within += $0
  }
  /^  refused for / { line = $0; sub(/^  refused for /, "", line); n = line; sub(/.*: /, "", n)
    sub(/: [0-9]+$/, "", line); by[line] += n }
  /^let through: / {
    timeText = $0; sub(/^let through: worst time /, "", timeText); sub(/, worst memory .*/, "", timeText)
    memoryText = $0; sub(/.*, worst memory /, "", memoryText)
    if (timeText + 0 > worstTime) { worstTime = timeText + 0; timeLine = timeText }
    if (memoryText + 0 > worstMemory) { worstMemory = memoryText + 0; memoryLine = memoryText } }
  /^gate / { gate += $2; draw += $9 }
  END {
    printf "files %d, not parsed by librsvg %d, refused %d, of them drawn by librsvg within the target: %d\n",
      files, unparsed, refused, within
    for (cap in by) printf "  refused for %s: %d\n", cap, by[cap]
    printf "let through: worst time %s, worst memory %s\n", timeLine, memoryLine
    printf "gate %.3f s against drawing at 64 px %.3f s: %.2f %%\n", gate, draw, (draw > 0 ? 100 * gate / draw : 0)
  }'
echo "scratch folder: $scratch"

#!/usr/bin/env bash
# Metafile conversion speed over the shared corpus (emf and emf-ea): emf2pdf, one process
# per metafile as a user runs it and all in one process with --jobs 1 and 2, against an independent converter of the same files to
# PDF in the same run. The independent converter is Inkscape when it is installed
# (`inkscape --export-type=pdf`), otherwise emf2svg-conv followed by rsvg-convert to PDF.
#   bench/emf_bench.sh BUILD_DIR        (bash run.sh bench builds BUILD_DIR optimised first)
set -euo pipefail
build="${1:?usage: bench/emf_bench.sh BUILD_DIR}"
emf2pdf="$(cd "$build" && pwd)/app/emf2pdf/emf2pdf"
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="$root/../shared/corpus/emf"
[ -x "$emf2pdf" ] || { echo "no $emf2pdf: build the tree first" >&2; exit 1; }
if [ ! -d "$corpus/emf" ]; then
  echo "(no metafile corpus at $corpus: nothing to measure)"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files=("$corpus"/emf/*.emf "$corpus"/emf-ea/*.emf)
bytes=$(cat "${files[@]}" | wc -c)

now() { date +%s.%N; }

start=$(now)
for f in "${files[@]}"; do
  "$emf2pdf" -o "$work/ours.pdf" "$f" >/dev/null 2>&1 || true
done
ours=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

if command -v inkscape >/dev/null; then
  other="Inkscape $(inkscape --version 2>/dev/null | awk '{ print $2; exit }')"
  start=$(now)
  for f in "${files[@]}"; do
    inkscape "$f" --export-type=pdf --export-filename="$work/theirs.pdf" >/dev/null 2>&1 || true
  done
else
  other="emf2svg-conv + rsvg-convert"
  start=$(now)
  for f in "${files[@]}"; do
    emf2svg-conv -i "$f" -o "$work/theirs.svg" >/dev/null 2>&1 &&
      rsvg-convert -f pdf -o "$work/theirs.pdf" "$work/theirs.svg" >/dev/null 2>&1 || true
  done
fi
theirs=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

# All the metafiles in one process, a PDF each, one at a time and two at once.
one_process() {
  rm -rf "$work/out"
  local start
  start=$(now)
  "$emf2pdf" --jobs "$1" --output-dir "$work/out" "${files[@]}" >/dev/null 2>&1 || true
  awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }'
}
jobs1=$(one_process 1)
jobs2=$(one_process 2)

awk -v n="${#files[@]}" -v mb="$bytes" -v o="$ours" -v t="$theirs" -v who="$other" 'BEGIN {
  mb /= 1048576
  printf "emf2pdf over %d metafiles (%.2f MB): %.3f s, %.1f metafiles/s, %.2f MB/s\n", n, mb, o, n / o, mb / o
  printf "%s over the same files: %.3f s, %.1f metafiles/s; it takes %.2f x emf2pdf'"'"'s time\n", who, t, n / t, t / o
}'
for j in 1 2; do
  s=$([ "$j" = 1 ] && echo "$jobs1" || echo "$jobs2")
  awk -v n="${#files[@]}" -v mb="$bytes" -v s="$s" -v j="$j" -v t="$theirs" -v who="$other" 'BEGIN {
    mb /= 1048576
    printf "emf2pdf --jobs %d, one process: %.3f s, %.2f ms a metafile, %.1f metafiles/s, %.2f MB/s; %s takes %.1f x\n", j, s, 1000 * s / n, n / s, mb / s, who, t / s
  }'
done

# Every text shown: letters emf2svg draws that the page lacks, or letters off the page.
if command -v mutool >/dev/null && command -v emf2svg-conv >/dev/null; then
  echo "Text against emf2svg (bench/emf_text_check.py):"
  /usr/bin/env python3 "$root/bench/emf_text_check.py" "$emf2pdf" "${files[@]}"
fi

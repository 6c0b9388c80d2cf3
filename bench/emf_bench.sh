#!/usr/bin/env bash
# Metafile conversion speed over the shared corpus (emf and emf-ea): emf2pdf, one process
# per metafile as a user runs it and all in one process with --jobs 1 and 2, against the
# other converters of the same files to PDF in the same run, each one timed when installed:
# emf2svg-conv followed by rsvg-convert, Inkscape (`inkscape --export-type=pdf`, one process
# a file) and LibreOffice Draw (`soffice --headless --convert-to pdf`, one process for all
# the files: the office takes seconds to start). On Debian 12:
#   apt-get install --no-install-recommends emf2svg librsvg2-bin inkscape libreoffice-draw-nogui
# (bash run.sh bench installs them; the other modes of run.sh do not).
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

# Each other converter's time over the files: "name|seconds" lines.
others=()
time_other() {  # time_other NAME COMMAND...: the command converts every file
  local start
  start=$(now)
  "${@:2}"
  others+=("$1|$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
}
svg_each() {
  for f in "${files[@]}"; do
    emf2svg-conv -i "$f" -o "$work/theirs.svg" >/dev/null 2>&1 &&
      rsvg-convert -f pdf -o "$work/theirs.pdf" "$work/theirs.svg" >/dev/null 2>&1 || true
  done
}
inkscape_each() {
  for f in "${files[@]}"; do
    inkscape "$f" --export-type=pdf --export-filename="$work/theirs.pdf" >/dev/null 2>&1 || true
  done
}
office_all() {
  soffice --headless --convert-to pdf --outdir "$work/office" "${files[@]}" >/dev/null 2>&1 || true
}
if command -v emf2svg-conv >/dev/null && command -v rsvg-convert >/dev/null; then
  time_other "emf2svg-conv + rsvg-convert, a process a file" svg_each
fi
if command -v inkscape >/dev/null; then
  time_other "Inkscape $(inkscape --version 2>/dev/null | awk '{ print $2; exit }'), a process a file" \
    inkscape_each
fi
if command -v soffice >/dev/null; then
  time_other "LibreOffice Draw $(soffice --version 2>/dev/null | awk '{ print $2; exit }'), one process" \
    office_all
fi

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

awk -v n="${#files[@]}" -v mb="$bytes" -v o="$ours" -v j1="$jobs1" -v j2="$jobs2" 'BEGIN {
  mb /= 1048576
  printf "emf2pdf over %d metafiles (%.2f MB), a process a file: %.3f s, %.1f metafiles/s, %.2f MB/s\n", n, mb, o, n / o, mb / o
  printf "emf2pdf --jobs 1, one process: %.3f s, %.2f ms a metafile, %.1f metafiles/s, %.2f MB/s\n", j1, 1000 * j1 / n, n / j1, mb / j1
  printf "emf2pdf --jobs 2, one process: %.3f s, %.2f ms a metafile, %.1f metafiles/s, %.2f MB/s\n", j2, 1000 * j2 / n, n / j2, mb / j2
}'
for other in "${others[@]}"; do
  awk -v n="${#files[@]}" -v who="${other%|*}" -v t="${other##*|}" -v o="$ours" -v j1="$jobs1" -v j2="$jobs2" 'BEGIN {
    printf "%s: %.3f s, %.1f metafiles/s; %.1f x emf2pdf a process a file, %.1f x --jobs 1, %.1f x --jobs 2\n", who, t, n / t, t / o, t / j1, t / j2
  }'
done

# Every text shown: letters emf2svg draws that the page lacks, or letters off the page.
if command -v mutool >/dev/null && command -v emf2svg-conv >/dev/null; then
  echo "Text against emf2svg (bench/emf_text_check.py):"
  /usr/bin/env python3 "$root/bench/emf_text_check.py" "$emf2pdf" "${files[@]}"
fi

#!/usr/bin/env bash
# Peak memory and time of large pictures: a batch of 4 books with an 8192 x 8192 PNG cover
# under --jobs 2, and a metafile with an 8192 x 8192 run-length (BI_RLE4) bitmap through
# emf2pdf. The inputs are made afresh by bench/pictures_inputs.py (python3-pil).
#   bench/pictures_bench.sh BUILD_DIR [SIDE]
set -euo pipefail
build="$(cd "${1:?usage: bench/pictures_bench.sh BUILD_DIR [SIDE]}" && pwd)"
side="${2:-8192}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$root/bench/pictures_inputs.py" "$work" "$side"
cd "$work"
measure() {  # measure LABEL COMMAND...: peak memory and wall time of the command
  local label="$1"
  shift
  /usr/bin/time -v "$@" >/dev/null 2>time.txt || { cat time.txt >&2; exit 1; }
  awk -v l="$label" '/Maximum resident/ { kb = $6 } /Elapsed/ { t = $8 }
    END { printf "%-40s %8.0f MB  %s\n", l, kb / 1024, t }' time.txt
}
measure "4 books, ${side}-pixel PNG cover, --jobs 2" \
  "$build/app/cli/folimer-cli" --jobs 2 --cover "cover-$side.png" --output-dir books \
  book-1.txt book-2.txt book-3.txt book-4.txt
measure "emf2pdf, ${side}-pixel RLE4 bitmap" "$build/app/emf2pdf/emf2pdf" -o rle4.pdf "rle4-$side.emf"
pdfimages -list books/book-1.txt.pdf | sed -n 3p
pdfimages -list rle4.pdf | sed -n 3p

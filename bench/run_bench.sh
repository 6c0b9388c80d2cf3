#!/usr/bin/env bash
# Conversion speed and peak memory on the corpus books and a generated 20 MB Chinese book,
# and the time of paps (text to PostScript through Pango) on the same UTF-8 book.
#   bench/run_bench.sh BUILD_DIR        (bash run.sh bench builds BUILD_DIR optimised first)
# Goals: 20 MB/s of GBK input on one core; peak memory under 3 x input + 50 MB.
set -euo pipefail
build="${1:?usage: bench/run_bench.sh BUILD_DIR}"
bench="$(cd "$build" && pwd)/bench/bench_convert"
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="$root/../shared/corpus/txt"
[ -x "$bench" ] || { echo "no $bench: build the tree first" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

seconds() {  # seconds COMMAND... : wall time of the command, its output discarded
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

"$bench" --generate 20 generated-20mb.gbk.txt generated-20mb.utf8.txt

echo "folimer (one process per book, default settings: 800 x 600, 宋体 30, spacing 1)"
if [ -d "$corpus" ]; then
  "$bench" "$corpus/sanguoyanyi.gbk.txt" out.pdf
  "$bench" "$corpus/sanguoyanyi.utf8.txt" out.pdf
  "$bench" --english "$corpus/pride_and_prejudice.cp1252.txt" out.pdf
  "$bench" --english "$corpus/pride_and_prejudice.utf8.txt" out.pdf
else
  echo "(no corpus at $corpus: generated book only)"
fi
"$bench" generated-20mb.gbk.txt out.pdf
"$bench" generated-20mb.utf8.txt out.pdf

# paps reads UTF-8 only and writes PostScript; the same book, the same face and size.
if [ -f "$corpus/sanguoyanyi.utf8.txt" ]; then
  book="$corpus/sanguoyanyi.utf8.txt"
else
  head -c 2000000 generated-20mb.utf8.txt > generated-2mb.utf8.txt
  book=generated-2mb.utf8.txt
fi
if command -v paps >/dev/null; then
  ours=$(seconds "$bench" "$book" out.pdf)
  theirs=$(seconds paps --font="AR PL UMing CN 30" "$book")
  awk -v n="$(basename "$book")" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "paps on %s: %.3f s, folimer %.3f s: paps takes %.2f x folimer'"'"'s time\n", n, t, o, t / o }'
else
  echo "paps is not installed: no comparison"
fi

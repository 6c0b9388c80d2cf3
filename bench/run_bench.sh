#!/usr/bin/env bash
# Conversion speed and peak memory on the corpus books and a generated 20 MB Chinese book,
# for each --compression value, each against the floor (zlib level 6 on one core over the
# page contents and font programs of the book's own PDF); a batch of 8 books with --jobs 2
# against --jobs 1 and against the batch's floor; the deflate encoders over our own streams;
# and the time of paps (text to PostScript through Pango) on the same UTF-8 book.
#   bench/run_bench.sh BUILD_DIR        (bash run.sh bench builds BUILD_DIR optimised first)
# Goals: within 1.0 x the floor; 20 MB/s of GBK input; peak memory under 3 x input + 50 MB;
# the batch with --jobs 2 within 0.6 x its floor.
set -euo pipefail
build="${1:?usage: bench/run_bench.sh BUILD_DIR}"
bench="$(cd "$build" && pwd)/bench/bench_convert"
cli="$(cd "$build" && pwd)/app/cli/folimer-cli"
codecs="$(cd "$build" && pwd)/bench/bench_codecs"
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="$root/../shared/corpus/txt"
[ -x "$bench" ] && [ -x "$cli" ] || { echo "no $bench or $cli: build the tree first" >&2; exit 1; }
# A fixed clock, so that two runs write the same bytes (the date and the file identifier).
faketime=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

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

echo "folimer (one process per book, default settings: 800 x 600, 宋体 30, spacing 1); the"
echo "machine's load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
for compression in max default fast; do
  if [ -d "$corpus" ]; then
    "$bench" --compression "$compression" "$corpus/sanguoyanyi.gbk.txt" out.pdf
    "$bench" --compression "$compression" "$corpus/sanguoyanyi.utf8.txt" out.pdf
    "$bench" --compression "$compression" --english "$corpus/pride_and_prejudice.cp1252.txt" out.pdf
    "$bench" --compression "$compression" --english "$corpus/pride_and_prejudice.utf8.txt" out.pdf
  else
    [ "$compression" = max ] && echo "(no corpus at $corpus: generated book only)"
  fi
  "$bench" --compression "$compression" generated-20mb.gbk.txt out.pdf
  "$bench" --compression "$compression" generated-20mb.utf8.txt out.pdf
done
echo "the same with one thread (--workers 1):"
for compression in max default; do
  [ -d "$corpus" ] && "$bench" --workers 1 --compression "$compression" "$corpus/sanguoyanyi.gbk.txt" out.pdf
  "$bench" --workers 1 --compression "$compression" generated-20mb.gbk.txt out.pdf
done
if [ -x "$codecs" ] && [ -d "$corpus" ]; then
  echo
  echo "deflate encoders over the streams of the corpus books and the generated book (max):"
  "$bench" "$corpus/sanguoyanyi.gbk.txt" codecs-1.pdf >/dev/null
  "$bench" --english "$corpus/pride_and_prejudice.utf8.txt" codecs-2.pdf >/dev/null
  "$bench" generated-20mb.gbk.txt codecs-3.pdf >/dev/null
  "$codecs" codecs-1.pdf codecs-2.pdf codecs-3.pdf
fi

echo
echo "batch of 8 Chinese books, folimer-cli --jobs 2 against --jobs 1 and the batch's floor"
echo "(fixed clock; the floor is zlib level 6 on one core over all 8 PDFs' streams)"
mkdir -p batch
for mb in 0.5 1 1.5 2 2.5 3; do
  "$bench" --generate "$mb" "batch/generated-${mb}mb.txt" /dev/null
done
if [ -d "$corpus" ]; then
  cp "$corpus/sanguoyanyi.gbk.txt" "$corpus/sanguoyanyi.utf8.txt" batch/
else
  "$bench" --generate 1.2 batch/generated-a.txt /dev/null
  "$bench" --generate 1.7 batch/generated-b.txt /dev/null
fi
# Under the fixed clock fontconfig keeps caches of its own (tools/fixed-clock-fonts.conf),
# made once before the timing, so that no run pays a scan of all the fonts.
fixed_clock() {
  env FAKETIME="2026-01-01 00:00:00" LD_PRELOAD="$faketime" XDG_CACHE_HOME="$work/cache" \
    FONTCONFIG_FILE="$root/tools/fixed-clock-fonts.conf" "$@"
}
batch() {  # batch JOBS COMPRESSION: converts the batch into batch-out, prints the wall time
  rm -rf batch-out
  seconds fixed_clock "$cli" --jobs "$1" --compression "$2" --output-dir batch-out batch/*.txt
}
if [ -f "$faketime" ]; then
  fixed_clock fc-list >/dev/null
  for compression in max default fast; do
    one=$(batch 1 "$compression"); rm -rf batch-one; mv batch-out batch-one
    two=$(batch 2 "$compression")
    if diff -r batch-one batch-out >/dev/null; then same="the same"; else same="DIFFERENT"; fi
    read -r floor floorcpu < <("$bench" --floor batch-one/*.pdf)
    awk -v c="$compression" -v a="$one" -v b="$two" -v f="$floor" -v s="$same" 'BEGIN {
      printf "%-7s --jobs 1: %.3f s, --jobs 2: %.3f s, speed-up %.2f x; floor %.3f s, --jobs 2 at %.2f x the floor; the 8 PDFs are %s\n", c, a, b, a / b, f, b / f, s }'
  done
else
  echo "libfaketime is not installed: no batch comparison"
fi

echo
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

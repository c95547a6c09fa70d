#!/usr/bin/env bash
# Times our PNG pages (bench_raster) against `pdftoppm -png -r 150` on the PDFs of the same four A4 documents,
# and reports the PNG size ratio. Usage: bench/raster_vs_pdftoppm.sh [build dir]
set -euo pipefail
BUILD=${1:-build/Release}
OUT=${VELLORA_BENCH_OUT:-/tmp/vellora-bench-raster}
export VELLORA_BENCH_OUT=$OUT
"$BUILD/bench/bench_raster" --benchmark_filter='BM_PngPage' --benchmark_min_time=0.5
echo
echo "pdftoppm -png -r 150 (ms per page, median of 5; size ratio = ours / pdftoppm):"
for name in text vector image backdrop; do
  pdf="$OUT/$name.pdf"
  [[ -f $pdf ]] || continue
  times=()
  for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    pdftoppm -png -r 150 "$pdf" "$OUT/${name}_poppler"
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
  theirs=$(stat -c %s "$OUT/${name}_poppler-1.png")
  ours=$(stat -c %s "$OUT/${name}_ours.png")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  echo "  $name: ${median} ms, png ${theirs} bytes (ours ${ours}, ratio ${ratio})"
done

#!/usr/bin/env bash
# Pages per second of the PDF preview: a long generated listing printed with
# an ESC/P definition (line numbers, italic comments, a header) into a .pdf,
# beside the same run into a .prn file.
# Usage: bench/preview.sh path/to/vesk definition [megabytes]
set -euo pipefail
vesk=$(realpath "${1:?path to vesk}")
definition=$(realpath "${2:?ESC/P printer definition}")
megabytes=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_support.sh"
bench_workspace preview-bench

python3 "$here/make_source.py" "$megabytes" long.c
cp "$definition" escp.def

switches="/N /HC /HD /PF:escp.def"
timed 3 "'$vesk' long.c $switches /PD:out.pdf > console.txt" \
  "'$vesk' long.c $switches /PD:out.prn > console.txt"
read -r t_pdf _ <<< "$(timing 0)"
read -r t_prn _ <<< "$(timing 1)"
pages=$(pdfinfo out.pdf | awk '/^Pages:/ { print $2 }')
echo "preview: long.c, $megabytes MB, $pages pages, $(du -h out.pdf | cut -f1) of PDF"
printf 'into .pdf : %6.3f s  %7.0f pages/s\n' "$t_pdf" "$(python3 -c "print($pages/$t_pdf)")"
printf 'into .prn : %6.3f s  %7.0f pages/s\n' "$t_prn" "$(python3 -c "print($pages/$t_prn)")"

#!/usr/bin/env bash
# Pages per second of the PDF preview: a long generated listing printed with
# an ESC/P definition (line numbers, italic comments, a header) into a .pdf,
# beside the same run into a .prn file; then 1 MB of characters scattered
# over wide pages (ESC $) beside its 10-second limit; then the peak memory of
# a preview whose page never ends (line spacing 0) beside its 64 MB limit.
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

# Scattered characters: 1 MB of ESC $ placing some 30,000 characters a page
# at random columns of 850-inch lines renders in time proportional to it.
python3 "$here/make_scattered.py" 1 scattered.c
timed 3 --fresh="scattered.pdf" "'$vesk' scattered.c /PF:escp.def /LL:1000i /PD:scattered.pdf > console.txt"
read -r t_scattered cpu_scattered <<< "$(timing 0)"
scattered_pages=$(pdfinfo scattered.pdf | awk '/^Pages:/ { print $2 }')
verdict=$(python3 -c "print('within' if $t_scattered < 10 else 'OVER')")
echo "preview: scattered.c, 1 MB of ESC \$, $scattered_pages pages"
printf 'into .pdf : %6.3f s (CPU %.3f s; limit 10 s: %s)\n' "$t_scattered" "$cpu_scattered" "$verdict"

# Memory: a page that never ends. A 20 MB source printed with line spacing 0
# (INIT ESC 3 0) overprints every line on one page; the preview's peak
# resident memory stays below 64 MB, whatever the length of the input.
python3 "$here/make_source.py" 20 overprint.c
printf '* line spacing 0\nINIT 1BH 40H 1BH 33H 00H\nRESTORE 1BH 40H\n' > spacing0.def
peak_kb=$(python3 - "$vesk" <<'PY'
import resource, subprocess, sys
with open("console.txt", "w") as console:
    subprocess.run([sys.argv[1], "overprint.c", "/PF:spacing0.def", "/PD:overprint.pdf"],
                   stdout=console, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)
overprint_pages=$(pdfinfo overprint.pdf | awk '/^Pages:/ { print $2 }')
peak_mb=$(python3 -c "print('%.1f' % ($peak_kb / 1024))")
verdict=$(python3 -c "print('within' if $peak_kb < 64 * 1024 else 'OVER')")
echo "preview memory, line spacing 0: overprint.c, 20 MB, $overprint_pages page(s)"
echo "peak RSS  : $peak_mb MB (limit 64 MB: $verdict)"

#!/usr/bin/env bash
# Measures what a CODEPAGE line in the printer definition costs: the same
# all-ASCII source printed with a definition without one and with one (every
# file is then checked for UTF-8 as a whole and each line converted), and a
# source with accents, euro signs and box drawing in every tenth line.
# Usage: bench/code_page.sh path/to/vesk [megabytes]
set -euo pipefail
vesk=$(realpath "${1:?path to vesk}")
megabytes=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_support.sh"
bench_workspace bench-cp

python3 "$here/make_source.py" "$megabytes" ascii.c
python3 - ascii.c utf8.c <<'PY'
import sys
# Every tenth line gains a comment in UTF-8.
with open(sys.argv[1], encoding="ascii") as src, open(sys.argv[2], "w", encoding="utf-8") as out:
    for n, line in enumerate(src):
        if n % 10 == 0:
            line = line.rstrip("\n") + "\t// café Größe 5 € ┌─┐ → “x”\n"
        out.write(line)
PY
printf 'INIT 1BH 40H\nHIGHLIGHTON 1BH 45H\nHIGHLIGHTOFF 1BH 46H\n' > plain.def
printf 'INIT 1BH 40H\nHIGHLIGHTON 1BH 45H\nHIGHLIGHTOFF 1BH 46H\nCODEPAGE CP437\n' > cp437.def

timed 3 --fresh="plain.prn plain.txt" \
  "'$vesk' ascii.c /N /HC /HD /PF:plain.def /PD:plain.prn > plain.txt" \
  --fresh="cp.prn cp.txt" "'$vesk' ascii.c /N /HC /HD /PF:cp437.def /PD:cp.prn > cp.txt" \
  --fresh="utf8.prn utf8.txt" "'$vesk' utf8.c /N /HC /HD /PF:cp437.def /PD:utf8.prn > utf8.txt"
# An all-ASCII file converts to itself.
cmp plain.prn cp.prn
cmp plain.txt cp.txt
read -r w_plain c_plain <<< "$(timing 0)"
read -r w_cp c_cp <<< "$(timing 1)"
read -r w_utf8 c_utf8 <<< "$(timing 2)"
mb=$(size_mb ascii.c)
mb_utf8=$(size_mb utf8.c)
line() {  # label, megabytes, wall, cpu
  printf '%-24s: %6.3f s wall %7.1f MB/s   %6.3f s CPU %7.1f MB/s\n' "$1" "$3" \
    "$(python3 -c "print($2/$3)")" "$4" "$(python3 -c "print($2/max($4, 0.001))")"
}
echo "code page: ascii.c $(printf '%.1f' "$mb") MB, utf8.c $(printf '%.1f' "$mb_utf8") MB"
line "ASCII, no CODEPAGE" "$mb" "$w_plain" "$c_plain"
line "ASCII, CODEPAGE CP437" "$mb" "$w_cp" "$c_cp"
line "UTF-8, CODEPAGE CP437" "$mb_utf8" "$w_utf8" "$c_utf8"
printf 'CODEPAGE / plain        : %6.2f wall  %6.2f CPU   (at most 1.33)\n' \
  "$(python3 -c "print($w_cp/$w_plain)")" "$(python3 -c "print($c_cp/max($c_plain, 0.001))")"

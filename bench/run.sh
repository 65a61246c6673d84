#!/usr/bin/env bash
# Measures the formatter's throughput on a large generated C-like source
# (tabs, comments, long lines) beside cat and pr -n of the same file, and a
# log run over many files beside a plain run that skips them all.
# Usage: bench/run.sh path/to/vesk [megabytes] [files]
set -euo pipefail
vesk=$(realpath "${1:?path to vesk}")
megabytes=${2:-60}
files=${3:-100000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 "$here/make_source.py" "$megabytes" big.c
printf '* benchmark printer\nINIT 1BH 40H\nHIGHLIGHTON 1BH 45H\nHIGHLIGHTOFF 1BH 46H\n' > VESK.DEF
mb=$(python3 -c "import os; print(os.path.getsize('big.c') / 1048576)")

# Seconds of the best of three runs of a command.
best() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
best = None
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1], shell=True, check=True)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print("%.3f" % best)
PY
}

t_vesk=$(best "'$vesk' big.c /N /HC /HD /PD:out.prn > console.txt")
t_cat=$(best "cat big.c > out.cat")
t_pr=$(best "pr -n -h big.c big.c > out.pr")
echo "source: big.c, $(printf '%.1f' "$mb") MB"
printf 'vesk /N /HC /HD : %6.3f s  %7.1f MB/s\n' "$t_vesk" "$(python3 -c "print($mb/$t_vesk)")"
printf 'cat             : %6.3f s  %7.1f MB/s\n' "$t_cat" "$(python3 -c "print($mb/$t_cat)")"
printf 'pr -n -h        : %6.3f s  %7.1f MB/s\n' "$t_pr" "$(python3 -c "print($mb/$t_pr)")"
printf 'vesk / pr time  : %6.2f   (below 1 is faster than pr)\n' "$(python3 -c "print($t_vesk/$t_pr)")"
printf 'vesk / cat time : %6.2f\n' "$(python3 -c "print($t_vesk/$t_cat)")"

# The log run: every file unchanged since its logged time, against a plain run
# whose date filter skips them all.
mkdir tree && cd tree
python3 - "$files" <<'PY'
import os, sys
n = int(sys.argv[1])
for i in range(n):
    name = "f%06d.c" % i
    with open(name, "w") as f:
        f.write("int x%d;\n" % i)
    os.utime(name, (694616522, 694616522))
PY
cp ../VESK.DEF .
"$vesk" "*.c" /LF:print.log /PD:out.prn > /dev/null   # writes the log once
lines=$(wc -l < print.log)
t_log=$(best "'$vesk' '*.c' /LF:print.log /PD:out.prn > console.txt")
t_plain=$(best "'$vesk' '*.c' /D:=01/01/80 /PD:out.prn > console.txt")
echo "files: $files, log lines: $lines"
printf 'log run, all skipped    : %6.3f s\n' "$t_log"
printf 'plain run, all skipped  : %6.3f s\n' "$t_plain"
printf 'log / plain             : %6.2f\n' "$(python3 -c "print($t_log/$t_plain)")"

#!/usr/bin/env bash
# The speed and memory figures of the program, each beside its yardstick:
# pr -n and cat for the formatter, the plain run for the log and progress
# runs, and the program as it was before the speed work ("base") for the log
# run. The output of the corpus is compared byte for byte (cmp) with the
# base program's output of the same corpus.
# Usage: bench/speed.sh path/to/vesk
# Environment: VESK_BASE=path/to/base/vesk to skip building the base program;
# BENCH_MB (corpus size, default 50).
set -euo pipefail
vesk=$(realpath "${1:?path to vesk}")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
megabytes=${BENCH_MB:-50}
# The last commit before the speed work: the yardstick for "today".
base_commit=6117637e6f7fe4496feb5fd89bfef888b36902f5
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vesk-bench
source "$here/bench_support.sh"

base=${VESK_BASE:-}
if [ -z "$base" ]; then
  base=$cache/base-$base_commit/vesk
  if [ ! -x "$base" ]; then
    echo "building the base program ($base_commit) once into $cache ..."
    src=$(mktemp -d "${TMPDIR:-/tmp}/vesk-base.XXXXXX")
    git -C "$repo" archive "$base_commit" | tar -x -C "$src"
    cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$src/build" -j 2 --target vesk >/dev/null
    mkdir -p "$(dirname "$base")"
    cp "$src/build/vesk" "$base"
    rm -rf "$src"
  fi
fi
base=$(realpath "$base")
bench_workspace speed

# Maximum resident memory of a command in MB (of 2^20 bytes).
max_rss() {
  /usr/bin/time -f '%M' -o rss.txt sh -c "$1" >/dev/null
  python3 -c "print('%.1f' % (int(open('rss.txt').read().split()[-1]) / 1024))"
}
# One figure: label, seconds, yardstick label, yardstick seconds, target text.
# With CPU seconds: label, wall, cpu, yardstick label, wall, cpu, target.
line() {
  printf '%-32s %7.3f s wall %7.3f s cpu | %-22s %7.3f s wall %7.3f s cpu | ratio wall %5s cpu %5s  %s\n' \
    "$1" "$2" "$3" "$4" "$5" "$6" "$(ratio "$2" "$5")" "$(ratio "$3" "$6")" "$7"
}

plain_definition

only=${BENCH_ONLY:-1 2 3 4 5 6 7}
want() { [[ " $only " == *" $1 "* ]]; }
if want 1 || want 2; then
echo "== 1. plain run on a ${megabytes} MiB C corpus"
python3 "$here/make_source.py" "$megabytes" big.c
# A fixed time: the header carries it, and the saved output must match.
touch -d @694616522 big.c
mb=$(size_mb big.c)
ref=$cache/ref-$base_commit-$megabytes
mkdir -p "$ref"
[ -f "$ref/nhchd.prn" ] || "$base" big.c /N /HC /HD /PD:"$ref/nhchd.prn" > "$ref/nhchd.txt"
[ -f "$ref/plain.prn" ] || "$base" big.c /PD:"$ref/plain.prn" > "$ref/plain.txt"
"$vesk" big.c /N /HC /HD /PD:out.prn > out.txt
"$vesk" big.c /PD:plain.prn > plain.txt
for pair in "out.prn nhchd.prn" "out.txt nhchd.txt" "plain.prn plain.prn" "plain.txt plain.txt"; do
  set -- $pair
  cmp "$1" "$ref/$2" || { echo "OUTPUT DIFFERS from the base program: $1"; exit 1; }
done
echo "outputs (printer and console) identical to the base program's: yes"
# The commands of this section, and the files each writes.
commands=("'$vesk' big.c /N /HC /HD /PD:out.prn > console.txt"
  "'$vesk' big.c /PD:plain.prn > plain-console.txt"
  "pr -n -h big.c big.c > out.pr"
  "cat big.c > out.cat"
  "'$base' big.c /N /HC /HD /PD:base.prn > base-console.txt")
outputs=("out.prn console.txt" "plain.prn plain-console.txt" "out.pr" "out.cat"
  "base.prn base-console.txt")
# Each command writes new files of its own: what the disk still does with
# the files of the rounds before is no command's work.
fresh_commands=()
for k in "${!commands[@]}"; do fresh_commands+=(--fresh="${outputs[k]}" "${commands[k]}"); done
timed 9 "${fresh_commands[@]}"
read -r t_n u_n <<< "$(timing 0)"
read -r t_plain u_plain <<< "$(timing 1)"
read -r t_pr u_pr <<< "$(timing 2)"
read -r t_cat u_cat <<< "$(timing 3)"
read -r t_base u_base <<< "$(timing 4)"
printf '%-34s %8.1f MB/s\n' "/N /HC /HD throughput" "$(python3 -c "print($mb/$t_n)")"
printf '%-34s %8.1f MB/s\n' "pr -n throughput" "$(python3 -c "print($mb/$t_pr)")"
printf '%-34s %8.2f x wall %8.2f x cpu  (target >= 4)\n' "/N /HC /HD throughput / pr -n" "$(ratio "$t_pr" "$t_n")" "$(ratio "$u_pr" "$u_n")"
line "/N /HC /HD" "$t_n" "$u_n" "cat" "$t_cat" "$u_cat" "(target <= 5)"
line "plain run (no switches)" "$t_plain" "$u_plain" "/N /HC /HD" "$t_n" "$u_n" "(target < 1)"
line "/N /HC /HD" "$t_n" "$u_n" "base program" "$t_base" "$u_base" "(for information)"
# The same commands over the files of their round before, which the disk may
# still be writing back: each command waits for the disk as well.
timed 9 "${commands[@]}"
read -r t_n_over u_n_over <<< "$(timing 0)"
read -r t_cat_over u_cat_over <<< "$(timing 3)"
line "/N /HC /HD, over its last files" "$t_n_over" "$u_n_over" "cat, over its last file" "$t_cat_over" "$u_cat_over" "(for information)"
fi

if want 2; then
echo "== 2. progress count on a terminal"
# Both under script, whose own start and relaying then weigh on both alike:
# the console a terminal, and the console sent to /dev/null.
timed 9 --fresh="term.prn term-console.txt" \
  "script -qefc \"'$vesk' big.c /N /HC /HD /PD:term.prn\" /dev/null > term-console.txt" \
  --fresh="null.prn null-console.txt" \
  "script -qefc \"'$vesk' big.c /N /HC /HD /PD:null.prn > /dev/null\" /dev/null > null-console.txt"
read -r t_term u_term <<< "$(timing 0)"
read -r t_file u_file <<< "$(timing 1)"
line "/N /HC /HD, console a terminal" "$t_term" "$u_term" "console /dev/null" "$t_file" "$u_file" "(target < 1.05)"
fi

if want 3; then
echo "== 3. log run: 1,000,000-line log over 10,000 files"
mkdir logrun && (
  cd logrun
  cp ../VESK.DEF .
  make_c_files 10000 f 5 1000000000
  python3 - <<'PY'
with open("print.log", "w") as log:
    for i in range(1000000):
        if i % 100 == 0:
            log.write("f%05d.c 05JAN92 01:02:02 PM\n" % (i // 100))
        else:
            log.write("g%06d.c 05JAN92 01:02:02 PM\n" % i)
PY
  cp print.log print.orig
)
cd logrun
run_log() { echo "cp print.orig print.log && '$1' '*.c' /LF:print.log /PD:out.prn > console.txt"; }
sh -c "$(run_log "$base")"; cp print.log base.log
sh -c "$(run_log "$vesk")"
cmp print.log base.log || { echo "LOG DIFFERS from the base program's"; exit 1; }
timed 3 "$(run_log "$vesk")"
read -r t_log u_log <<< "$(timing 0)"
timed 1 "$(run_log "$base")"
read -r t_log_base u_log_base <<< "$(timing 0)"
line "log run (incl. copying the log)" "$t_log" "$u_log" "base program" "$t_log_base" "$u_log_base" "(target <= 0.5)"
rss=$(max_rss "$(run_log "$vesk")")
rss_base=$(max_rss "$(run_log "$base")")
printf '%-34s %8s MB     base program %8s MB   (target < 80 MB)\n' "log run max RSS" "$rss" "$rss_base"
cd ..
fi

if want 4; then
echo "== 4. log run over 100,000 unchanged files, 100,000-line log"
mkdir many && (
  cd many
  cp ../VESK.DEF .
  make_c_files 100000 f 6 694616522
)
cd many
"$vesk" '*.c' /LF:print.log /PD:out.prn > /dev/null  # writes the log once
timed 5 --fresh="log.prn log.txt" "'$vesk' '*.c' /LF:print.log /PD:log.prn > log.txt" \
  --fresh="skip.prn skip.txt" "'$vesk' '*.c' /D:=01/01/80 /PD:skip.prn > skip.txt" \
  --fresh="base-log.prn base-log.txt" \
  "'$base' '*.c' /LF:print.log /PD:base-log.prn > base-log.txt" \
  --fresh="base-skip.prn base-skip.txt" \
  "'$base' '*.c' /D:=01/01/80 /PD:base-skip.prn > base-skip.txt"
read -r t_unchanged u_unchanged <<< "$(timing 0)"
read -r t_skip u_skip <<< "$(timing 1)"
read -r t_unchanged_base u_unchanged_base <<< "$(timing 2)"
read -r t_skip_base u_skip_base <<< "$(timing 3)"
line "log run, all unchanged" "$t_unchanged" "$u_unchanged" "plain run, all skipped" "$t_skip" "$u_skip" "(target <= 1.2)"
line "base: log run, all unchanged" "$t_unchanged_base" "$u_unchanged_base" "base: plain, skipped" "$t_skip_base" "$u_skip_base" "(for information)"
cd ..
fi

if want 5; then
echo "== 5. list run: linear in the list's length (each entry pauses 250 ms)"
mkdir listrun && (
  cd listrun
  cp ../VESK.DEF .
  mkdir src
  make_c_files 20000 src/f 5 694616522
  python3 - <<'PY'
for n in (10, 20):
    with open("list%d.lst" % n, "w") as f:
        for i in range(n):
            f.write("src/F%05d.C 05JAN92 01:02:02 PM\n" % (i * 997 % 20000))
PY
)
sleep 3  # the directory is then settled: a run reads it once
cd listrun
# CPU seconds (user + system) of one run: the pause between entries costs none.
cpu() {
  /usr/bin/time -f '%U %S' -o cpu.txt sh -c "$1" >/dev/null
  python3 -c "u, s = open('cpu.txt').read().split()[-2:]; print('%.3f' % (float(u) + float(s)))"
}
c10=$(cpu "cp list10.lst a.lst && '$vesk' /F:a.lst /PD:out.prn")
c20=$(cpu "cp list20.lst a.lst && '$vesk' /F:a.lst /PD:out.prn")
c10_base=$(cpu "cp list10.lst a.lst && '$base' /F:a.lst /PD:out.prn")
c20_base=$(cpu "cp list20.lst a.lst && '$base' /F:a.lst /PD:out.prn")
echo "CPU seconds of a list run over a directory of 20,000 files:"
printf '%-34s %8s s    20 entries %8s s   ratio %s (linear: the directory is read once)\n' \
  "list run, 10 entries" "$c10" "$c20" "$(ratio "$c20" "$c10")"
printf '%-34s %8s s    20 entries %8s s   ratio %s (reads the directory per entry)\n' \
  "base program, 10 entries" "$c10_base" "$c20_base" "$(ratio "$c20_base" "$c10_base")"
cd ..
fi

if want 6; then
echo "== 6. start-up on one tiny file"
mkdir tiny && cd tiny && cp ../VESK.DEF . && printf 'int x;\n' > t.c
loop() { echo "for i in \$(seq 200); do $1; done"; }
timed 5 "$(loop "'$vesk' t.c /PD:out.prn > /dev/null")" \
  "$(loop "'$base' t.c /PD:out.prn > /dev/null")" \
  "$(loop "cat t.c > out.cat")"
read -r t_tiny u_tiny <<< "$(timing 0)"
read -r t_tiny_base u_tiny_base <<< "$(timing 1)"
read -r t_tiny_cat u_tiny_cat <<< "$(timing 2)"
line "one tiny file (200 runs)" "$t_tiny" "$u_tiny" "cat of it (200 runs)" "$t_tiny_cat" "$u_tiny_cat" "(target <= 2)"
line "one tiny file (200 runs)" "$t_tiny" "$u_tiny" "base program" "$t_tiny_base" "$u_tiny_base" "(for information)"
cd ..
fi

if want 7; then
echo "== 7. memory for one 100 MB line"
python3 -c "
import sys
with open('long.c', 'w') as f:
    f.write('x = 1; /* ' + 'abcdefghij\t' * (100 * 1024 * 1024 // 11) + ' */\n')
"
rss_long=$(max_rss "'$vesk' long.c /N /HC /PD:long.prn")
rss_long_base=$(max_rss "'$base' long.c /N /HC /PD:long_base.prn")
cmp long.prn long_base.prn || { echo "LONG LINE OUTPUT DIFFERS"; exit 1; }
printf '%-34s %8s MB     base program %8s MB   (bounded by the buffers)\n' "100 MB line max RSS" "$rss_long" "$rss_long_base"
printf 'int x;\n' > t.c
  rss_tiny=$(max_rss "'$vesk' t.c /PD:tiny.prn")
printf '%-34s %8s MB\n' "one tiny file max RSS" "$rss_tiny"
fi


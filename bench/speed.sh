#!/usr/bin/env bash
# The speed and memory figures of the program, each beside its yardstick:
# pr -n and cat for the formatter, the plain run for the log and progress
# runs, the program before the formatter's one loop for the instructions of
# a file with a control byte on every line and for the plain run, and a base
# program (by default the program as it was before the speed work) beside
# every figure. The outputs of the corpus and of the long line are checked
# byte for byte against the saved digests of bench/outputs.sha256, made by
# the program itself once its output was right; the older programs' output
# may differ from them (before tab stops counted printed columns, it did), so
# only the base program's log is compared with the program's. The run ends
# with one table: each figure, its goal, the base program's, the program's,
# and whether the program meets the goal.
# Usage: bench/speed.sh path/to/vesk
#        bench/speed.sh --save-outputs path/to/vesk   (writes the digests of
#        this corpus size into bench/outputs.sha256 and times nothing)
# Environment: VESK_BASE=path/to/base/vesk to use a base program built
# elsewhere; VESK_BASE_COMMIT=REVISION to build the base from another commit
# (such as main, to measure a change against it); VESK_LOOP_BASE and
# VESK_LOOP_BASE_COMMIT the same for the program before the one loop;
# BENCH_DIR (default bench-base beside the program, in its build tree) where
# they are built; BENCH_MB (corpus size, default 50); BENCH_ONLY (the numbers
# of the sections to run, default all).
set -euo pipefail
shopt -s inherit_errexit
save_outputs=no
if [ "${1:-}" = --save-outputs ]; then
  save_outputs=yes
  shift
fi
given=${1:?path to vesk}
vesk=$(realpath "$given")
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
megabytes=${BENCH_MB:-50}
# The header carries the corpus' time in local time: the digests are of UTC.
export TZ=UTC
# The program before this speed work: the yardstick for "today".
base_commit=${VESK_BASE_COMMIT:-47d558605cd53365a733c3b1e98dadf560e1aebf}
# The program before the formatter's one loop, whose plain run and
# instructions on control bytes the program is not to pass.
loop_base_commit=${VESK_LOOP_BASE_COMMIT:-2d5e993ccfc78e6e05350de2a0c64a6b14e0695d}
bench_dir=$(realpath -m "${BENCH_DIR:-$(dirname "$given")/bench-base}")
digests=$here/outputs.sha256
source "$here/bench_support.sh"

# The path of the program built from COMMIT in $bench_dir, built there once.
# Usage: program_of COMMIT
program_of() {
  local commit program src
  commit=$(git -C "$repo" rev-parse --verify "$1^{commit}")
  program=$bench_dir/base-$commit/vesk
  if [ ! -x "$program" ]; then
    echo "building the program of $commit once into $bench_dir ..." >&2
    src=$bench_dir/base-$commit/src
    rm -rf "$src"
    mkdir -p "$src"
    git -C "$repo" archive "$commit" | tar -x -C "$src"
    cmake -S "$src" -B "$src/build" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$src/build" -j 2 --target vesk >/dev/null
    cp "$(realpath "$src/build/vesk")" "$program"
    rm -rf "$src"
  fi
  echo "$program"
}

base=${VESK_BASE:-}
loop_base=${VESK_LOOP_BASE:-}
if [ "$save_outputs" = no ]; then
  [ -n "$base" ] || base=$(program_of "$base_commit")
  [ -n "$loop_base" ] || loop_base=$(program_of "$loop_base_commit")
  base=$(realpath "$base")
  loop_base=$(realpath "$loop_base")
fi
bench_workspace speed
: > "$work/figures"

# The table at the end: one row a figure, added as each is measured.
# Usage: figure NAME GOAL BASE NOW VERDICT
figure() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >> "$work/figures"; }
# "pass" or "FAIL": whether the Python comparison $1 holds.
verdict() { python3 -c "print('pass' if $1 else 'FAIL')"; }

# The saved digest of output NAME (a corpus size, or "long" for the long
# line), or nothing.
saved_digest() {
  [ -f "$digests" ] || return 0
  awk -v key="$1" -v name="$2" '$1 == key && $2 == name { print $3 }' "$digests"
}
# Checks FILE against the saved digest of KEY NAME; with --save-outputs,
# saves its digest in place of the old one.
check_output() {
  local key=$1 name=$2 file=$3 digest saved
  digest=$(sha256sum "$file" | cut -d' ' -f1)
  if [ "$save_outputs" = yes ]; then
    { [ -f "$digests" ] && awk -v key="$key" -v name="$name" '!($1 == key && $2 == name)' "$digests"
      echo "$key $name $digest"; } | sort > "$digests.new"
    mv "$digests.new" "$digests"
    return
  fi
  saved=$(saved_digest "$key" "$name")
  if [ -z "$saved" ]; then
    echo "no saved output $name for $key: not checked (bench/speed.sh --save-outputs makes it)"
  elif [ "$digest" != "$saved" ]; then
    echo "OUTPUT DIFFERS from the saved output: $name ($key)"
    exit 1
  fi
}
# long.c: one line of 100 MB, a comment of tabs.
make_long_line() {
  python3 -c "
with open('long.c', 'w') as f:
    f.write('x = 1; /* ' + 'abcdefghij\t' * (100 * 1024 * 1024 // 11) + ' */\n')
"
}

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

only=${BENCH_ONLY:-1 2 3 4 5 6 7 8}
want() { [[ " $only " == *" $1 "* ]]; }
if want 1 || want 2; then
echo "== 1. plain run on a ${megabytes} MiB C corpus"
python3 "$here/make_source.py" "$megabytes" big.c
# A fixed time: the header carries it, and the saved output must match.
touch -d @694616522 big.c
mb=$(size_mb big.c)
"$vesk" big.c /N /HC /HD /PD:out.prn > out.txt
"$vesk" big.c /PD:plain.prn > plain.txt
for pair in "out.prn nhchd.prn" "out.txt nhchd.txt" "plain.prn plain.prn" "plain.txt plain.txt"; do
  set -- $pair
  check_output "$megabytes" "$2" "$1"
done
if [ "$save_outputs" = yes ]; then
  make_long_line
  "$vesk" long.c /N /HC /PD:long.prn > /dev/null
  check_output long long.prn long.prn
  echo "saved the digests of the outputs for ${megabytes} MiB and the long line in $digests"
  exit 0
fi
echo "outputs (printer and console) as saved in bench/outputs.sha256: yes"
# The commands of this section, and the files each writes.
commands=("'$vesk' big.c /N /HC /HD /PD:out.prn > console.txt"
  "'$vesk' big.c /PD:plain.prn > plain-console.txt"
  "pr -n -h big.c big.c > out.pr"
  "cat big.c > out.cat"
  "'$base' big.c /N /HC /HD /PD:base.prn > base-console.txt"
  "'$loop_base' big.c /PD:loop-plain.prn > loop-plain-console.txt"
  "'$base' big.c /PD:base-plain.prn > base-plain-console.txt")
outputs=("out.prn console.txt" "plain.prn plain-console.txt" "out.pr" "out.cat"
  "base.prn base-console.txt" "loop-plain.prn loop-plain-console.txt"
  "base-plain.prn base-plain-console.txt")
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
read -r t_loop_plain u_loop_plain <<< "$(timing 5)"
read -r t_base_plain u_base_plain <<< "$(timing 6)"
printf '%-34s %8.1f MB/s\n' "/N /HC /HD throughput" "$(python3 -c "print($mb/$t_n)")"
printf '%-34s %8.1f MB/s\n' "pr -n throughput" "$(python3 -c "print($mb/$t_pr)")"
printf '%-34s %8.2f x wall %8.2f x cpu  (target >= 8)\n' "/N /HC /HD throughput / pr -n" "$(ratio "$t_pr" "$t_n")" "$(ratio "$u_pr" "$u_n")"
line "/N /HC /HD" "$t_n" "$u_n" "cat" "$t_cat" "$u_cat" "(target <= 2)"
line "plain run (no switches)" "$t_plain" "$u_plain" "/N /HC /HD" "$t_n" "$u_n" "(target < 1)"
line "plain run (no switches)" "$t_plain" "$u_plain" "before the one loop" "$t_loop_plain" "$u_loop_plain" "(target <= 1)"
line "/N /HC /HD" "$t_n" "$u_n" "base program" "$t_base" "$u_base" "(for information)"
figure "/N /HC /HD: pr -n's time / its, x" ">= 8" "$(ratio "$t_pr" "$t_base")" \
  "$(ratio "$t_pr" "$t_n")" "$(verdict "$t_pr / $t_n >= 8")"
figure "/N /HC /HD: its time / cat's, x" "<= 2" "$(ratio "$t_base" "$t_cat")" \
  "$(ratio "$t_n" "$t_cat")" "$(verdict "$t_n / $t_cat <= 2")"
figure "plain run: time / 2d5e993's, x" "<= 1" "$(ratio "$t_base_plain" "$t_loop_plain")" \
  "$(ratio "$t_plain" "$t_loop_plain")" "$(verdict "$t_plain <= $t_loop_plain")"
# The same commands over the files of their round before, which the disk may
# still be writing back: each command waits for the disk as well.
timed 9 "${commands[0]}" "${commands[3]}"
read -r t_n_over u_n_over <<< "$(timing 0)"
read -r t_cat_over u_cat_over <<< "$(timing 1)"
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
printf '%-34s %8s MB     base program %8s MB   (target < 48 MB)\n' "log run max RSS" "$rss" "$rss_base"
figure "log of 1,000,000 lines, 10,000 files: peak MB" "< 48" "$rss_base" "$rss" \
  "$(verdict "$rss < 48")"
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
line "log run, all unchanged" "$t_unchanged" "$u_unchanged" "plain run, all skipped" "$t_skip" "$u_skip" "(target <= 1.05)"
line "base: log run, all unchanged" "$t_unchanged_base" "$u_unchanged_base" "base: plain, skipped" "$t_skip_base" "$u_skip_base" "(for information)"
figure "log run, 100,000 unchanged: time / plain run's, x" "<= 1.05" \
  "$(ratio "$t_unchanged_base" "$t_skip_base")" "$(ratio "$t_unchanged" "$t_skip")" \
  "$(verdict "$t_unchanged / $t_skip <= 1.05")"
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
echo "== 6. start-up on one tiny file (PATH of $(tr ':' '\n' <<< "$PATH" | grep -c .) entries, a VESK.DEF of one's own here)"
mkdir tiny && cd tiny && cp ../VESK.DEF . && printf 'int x;\n' > t.c
loop() { echo "for i in \$(seq 200); do $1; done"; }
# Nine rounds: a run lasts a few milliseconds, and the least of nine is
# steadier on a shared machine than the least of five.
timed 9 "$(loop "'$vesk' t.c /PD:out.prn > /dev/null")" \
  "$(loop "'$base' t.c /PD:out.prn > /dev/null")" \
  "$(loop "cat t.c > out.cat")"
read -r t_tiny u_tiny <<< "$(timing 0)"
read -r t_tiny_base u_tiny_base <<< "$(timing 1)"
read -r t_tiny_cat u_tiny_cat <<< "$(timing 2)"
line "one tiny file (200 runs)" "$t_tiny" "$u_tiny" "cat of it (200 runs)" "$t_tiny_cat" "$u_tiny_cat" "(target <= 1.3)"
line "one tiny file (200 runs)" "$t_tiny" "$u_tiny" "base program" "$t_tiny_base" "$u_tiny_base" "(for information)"
figure "start-up, one tiny file: time / cat's, x" "<= 1.3" "$(ratio "$t_tiny_base" "$t_tiny_cat")" \
  "$(ratio "$t_tiny" "$t_tiny_cat")" "$(verdict "$t_tiny / $t_tiny_cat <= 1.3")"
cd ..
fi

if want 7; then
echo "== 7. memory for one 100 MB line"
make_long_line
rss_long=$(max_rss "'$vesk' long.c /N /HC /PD:long.prn")
rss_long_base=$(max_rss "'$base' long.c /N /HC /PD:long_base.prn")
check_output long long.prn long.prn
printf '%-34s %8s MB     base program %8s MB   (bounded by the buffers)\n' "100 MB line max RSS" "$rss_long" "$rss_long_base"
printf 'int x;\n' > t.c
  rss_tiny=$(max_rss "'$vesk' t.c /PD:tiny.prn")
printf '%-34s %8s MB\n' "one tiny file max RSS" "$rss_tiny"
fi

if want 8; then
echo "== 8. instructions (counted by $(instruction_counter)), which the machine's load does not change"
# 5 MiB of the corpus's kind of lines, for the plain run (a counter such as
# cachegrind is slow), and the same with a control byte on every line, which
# switches bold in the middle of the line.
python3 "$here/make_source.py" 5 small.c
python3 - <<'PY'
with open("small.c") as source, open("control.c", "w") as out:
    for line in source:
        text = line.rstrip("\n")
        out.write(text[: len(text) // 2] + "\x02" + text[len(text) // 2 :] + "\n")
PY
printf '%-34s %14s %14s %14s\n' "" "program" "before loop" "base program"
# One row of instruction counts, LABEL, for the three programs, and its figure
# FIGURE beside 2d5e993's: instruction_row LABEL FIGURE ARGUMENTS...
instruction_row() {
  local label=$1 name=$2 row=() program
  shift 2
  for program in "$vesk" "$loop_base" "$base"; do
    row+=("$(instructions "$program" "$@")")
  done
  printf '%-34s %14s %14s %14s\n' "$label" "${row[@]}"
  figure "$name" "<= 1" "$(ratio "${row[2]}" "${row[1]}")" \
    "$(ratio "${row[0]}" "${row[1]}")" "$(verdict "${row[0]} <= ${row[1]}")"
}
instruction_row "control byte a line, /N /HC /HD /WS" "control byte a line: instructions / 2d5e993's" \
  control.c /N /HC /HD /WS /PD:control.prn
instruction_row "plain run, 5 MiB" "plain run: instructions / 2d5e993's" small.c /PD:plain-count.prn
fi

echo
echo "== the figures (base: $base_commit, or VESK_BASE; 2d5e993: the program before the one loop)"
python3 - "$work/figures" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
header = ["figure", "goal", "base", "now", "verdict"]
widths = [max(len(r[k]) for r in rows + [header]) for k in range(5)]
for r in [header] + rows:
    print("  ".join(c.ljust(w) if k == 0 else c.rjust(w) for k, (c, w) in enumerate(zip(r, widths))))
PY
echo "(bench/speed.sh took $SECONDS s)"

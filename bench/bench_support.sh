# What the benchmark scripts share; sourced, never run on its own.

# A scratch directory for one benchmark, made the current directory and
# removed at exit; |work| names it. $1 names its kind.
bench_workspace() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# The plain benchmark printer definition, as VESK.DEF in the current directory.
plain_definition() {
  printf '* benchmark printer\nINIT 1BH 40H\nHIGHLIGHTON 1BH 45H\nHIGHLIGHTOFF 1BH 46H\n' > VESK.DEF
}

# Runs the shell commands given in turns, ROUNDS times (each once per round),
# so that what else the machine does falls on all of them alike. For the i-th
# command the least wall and the least CPU seconds (user + system, the
# steadier figure on a shared machine) go to $work/timed.i as "WALL CPU".
# An argument --fresh="FILE..." before a command names the files it writes:
# they are removed before each of its runs, outside the time, so that the
# command writes new files. Otherwise it empties the files of its run before,
# which the disk may still be writing back: emptying them waits for that, and
# closing a file emptied so starts writing it back at once.
# Usage: timed ROUNDS [--fresh="FILE..."] COMMAND...
timed() {
  python3 - "$work/timed" "$@" <<'PY'
import os, resource, subprocess, sys, time
prefix, rounds = sys.argv[1], int(sys.argv[2])
commands, fresh, outputs = [], [], []
for argument in sys.argv[3:]:
    if argument.startswith("--fresh="):
        outputs = argument[len("--fresh="):].split()
        continue
    commands.append(argument)
    fresh.append(outputs)
    outputs = []
best = [[None, None] for _ in commands]
for _ in range(rounds):
    for i, command in enumerate(commands):
        for name in fresh[i]:
            if os.path.lexists(name):
                os.unlink(name)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True)
        took = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        wall_best, cpu_best = best[i]
        best[i] = [took if wall_best is None else min(wall_best, took),
                   cpu if cpu_best is None else min(cpu_best, cpu)]
for i, (wall, cpu) in enumerate(best):
    open("%s.%d" % (prefix, i), "w").write("%.4f %.4f" % (wall, cpu))
PY
}

# "WALL CPU": the seconds of the i-th command of the last timed, e.g.
# read -r wall cpu <<< "$(timing 0)".
# Usage: timing I
timing() { cat "$work/timed.$1"; }

# $1 / $2 with two decimals.
ratio() { python3 -c "print('%.2f' % ($1 / $2) if $2 > 0 else 'n/a')"; }

# The size of file $1 in MB (of 2^20 bytes).
size_mb() { python3 -c "import os; print(os.path.getsize('$1') / 1048576)"; }

# COUNT one-line C files named PREFIX + the number in DIGITS digits + ".c",
# each last written at the Unix time MTIME.
# Usage: make_c_files COUNT PREFIX DIGITS MTIME
make_c_files() {
  python3 - "$@" <<'PY'
import os, sys
count, prefix, digits, mtime = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
for i in range(count):
    name = "%s%0*d.c" % (prefix, digits, i)
    with open(name, "w") as f:
        f.write("int x%d;\n" % i)
    os.utime(name, (mtime, mtime))
PY
}

# What counts the instructions a program runs: perf where the machine lets it
# count them, else valgrind's cachegrind (slower, the same on any machine).
instruction_counter() {
  if command -v perf >/dev/null &&
    perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
    echo perf
  else
    echo cachegrind
  fi
}

# The instructions (in user space) that a command runs, as a plain number.
# Usage: instructions PROGRAM ARGUMENT...
instructions() {
  if [ "$(instruction_counter)" = perf ]; then
    perf stat -x, -e instructions:u -o "$work/perf.txt" "$@" >/dev/null
    awk -F, '/instructions/ { print $1 }' "$work/perf.txt"
  else
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
      --log-file="$work/cachegrind.txt" "$@" >/dev/null
    sed -n 's/.*I *refs: *//p' "$work/cachegrind.txt" | tr -d ,
  fi
}

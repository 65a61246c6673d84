#!/usr/bin/env bash
# Prints generated files with two builds of the program and compares every
# byte they write (the destination file, standard output and error) and their
# exit statuses: a check that a change of the formatter changes no output.
# The files hold long lines (some longer than the read buffer), tabs,
# comments, control bytes, CR LF, lone CRs, form feeds, zero bytes, Ctrl-Z and
# UTF-8; each is printed with a printer definition (with or without a code
# page, highlight strings with or without a line feed) and a random set of
# switches.
# Usage: tools/compare-outputs/compare.sh BASE_VESK NEW_VESK [COUNT [SEED]]
# Prints a line for each file that differs (kept in $COMPARE_KEEP, default
# ./compare-failures) and the number of differences; status 1 if any.
set -uo pipefail
base=$(realpath "${1:?base vesk}") new=$(realpath "${2:?new vesk}")
count=${3:-300} seed=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
keep=${COMPARE_KEEP:-$PWD/compare-failures}
work=$(mktemp -d /tmp/compare-outputs.XXXXXX)
trap 'rm -rf "$work"' EXIT
export TZ=UTC

# The definitions: the shipped ESC/P one without its destination, with or
# without a code page, and with highlight strings that hold a line feed.
grep -v '^CODEPAGE\|^Destination' "$here/../../printers/escp.def" >"$work/nocp.def"
sed -e 's/^HIGHLIGHTON .*/HIGHLIGHTON 1BH 4 0AH 41H/' \
  -e 's/^HIGHLIGHTOFF .*/HIGHLIGHTOFF 1BH 0AH 5/' "$work/nocp.def" >"$work/lf.def"
{ cat "$work/nocp.def"; echo "CODEPAGE CP437"; } >"$work/cp437.def"
sed -e 's/^HIGHLIGHTON .*/HIGHLIGHTON 1BH 4 0AH 41H/' "$work/cp437.def" >"$work/cp437lf.def"
defs=(nocp.def lf.def cp437.def cp437lf.def)
switches=(/N /HC /HD /WS /FT /LM:3 /LM:0 /LL:40 /LL:2i /LL:200 /TL:4 /TL:1 /PL:10 /PL:30
  /TM:1 /BM:1 /TM:0 /BM:0 /12 /CP /15)

mkdir -p "$work/src"
python3 "$here/make_inputs.py" "$seed" "$count" "$work/src"
# The header shows the file's time: the same for both, kept by cp -p.
touch -d '2020-01-02 03:04:05' "$work"/src/*
differences=0
RANDOM=$seed
for file in "$work"/src/*; do
  def=${defs[RANDOM % 4]}
  args=()
  for switch in "${switches[@]}"; do ((RANDOM % 3 == 0)) && args+=("$switch"); done
  for which in base new; do
    dir=$work/$which
    rm -rf "$dir" && mkdir -p "$dir" && cp -p "$file" "$work/$def" "$dir/"
    program=$base
    [ "$which" = new ] && program=$new
    (cd "$dir" && "$program" "$(basename "$file")" "${args[@]}" "/PF:$def" /PD:out.prn \
      </dev/null >stdout 2>stderr
    echo $? >status)
  done
  for output in out.prn stdout stderr status; do
    if ! cmp -s "$work/base/$output" "$work/new/$output"; then
      echo "differs: $output of $(basename "$file") with $def ${args[*]}"
      differences=$((differences + 1))
      mkdir -p "$keep" && cp "$file" "$keep/"
      break
    fi
  done
done
echo "files=$count differences=$differences"
[ "$differences" -eq 0 ]

#!/usr/bin/env bash
# Measures a large listing printed into a file and as a raw job on a queue of
# a private print spooler (started here, see tests/private_cupsd.sh), until
# the job has been delivered to the queue's backend.
# Usage: bench/spooler.sh path/to/vesk [megabytes]
set -euo pipefail
vesk=$(realpath "${1:?path to vesk}")
megabytes=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)
spooler="$here/../tests/private_cupsd.sh"
source "$here/bench_support.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/vesk-spool.XXXXXX")
trap '"$spooler" stop "$work/cups" || true; rm -rf "$work"' EXIT
mkdir "$work/cups"
cd "$work"

python3 "$here/make_source.py" "$megabytes" big.c
plain_definition
"$spooler" start "$work/cups"
export CUPS_SERVER="$work/cups/cups.sock"
lpadmin -p bench -E -v "vesksink:$work/cups/out/bench.prn"

now() { date +%s.%N; }
t0=$(now)
"$vesk" big.c /N /HC /HD /PD:out.prn > /dev/null
t1=$(now)
"$vesk" big.c /N /HC /HD /PD:CUPS:bench > /dev/null
t2=$(now)
"$spooler" wait "$work/cups" bench
t3=$(now)
cmp out.prn "$work/cups/out/bench.prn"

size=$(stat -c %s out.prn)
echo "source: big.c, $(stat -c %s big.c) bytes; listing: $size bytes"
python3 - "$t0" "$t1" "$t2" "$t3" "$size" <<'PY'
import sys
t0, t1, t2, t3, size = map(float, sys.argv[1:])
mb = size / 1048576
print("into a file            : %6.3f s  %6.1f MB/s" % (t1 - t0, mb / (t1 - t0)))
print("raw job, program ends  : %6.3f s  %6.1f MB/s" % (t2 - t1, mb / (t2 - t1)))
print("raw job, delivered     : %6.3f s  %6.1f MB/s" % (t3 - t1, mb / (t3 - t1)))
PY

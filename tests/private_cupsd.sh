#!/bin/bash
# A private print spooler for the tests: its own configuration, spool and log
# directories under DIR, its own local socket DIR/cups.sock (point
# CUPS_SERVER at it), no web interface, no browsing, and a test backend
# "vesksink" that copies each job into the file its device address names
# (vesksink:/abs/path), the job's title into that name + ".title" and the
# job's options, as the spooler hands them to its backend, into ".options".
# Touches nothing of the system's spooler.
#
#   private_cupsd.sh start DIR     start it and wait until it answers
#   private_cupsd.sh stop DIR      stop it and wait until it is gone
#   private_cupsd.sh wait DIR Q    wait until queue Q has no job left to do
#
# With LIMIT_REQUEST_BODY=N in the environment, start makes a spooler that
# refuses requests larger than N bytes.
set -euo pipefail
command=$1
R=$2
export CUPS_SERVER="$R/cups.sock"

case "$command" in
start)
  command -v cupsd >/dev/null || PATH="$PATH:/usr/sbin"
  if ! command -v cupsd >/dev/null || ! command -v lpadmin >/dev/null; then
    echo "private_cupsd.sh: cupsd or lpadmin missing (apt-get install cups-daemon cups-client)" >&2
    exit 1
  fi
  chmod 755 "$R"
  mkdir -p "$R"/{etc,spool/tmp,cache,state,log,lib/backend,lib/filter,lib/daemon,out}
  ln -sf /usr/lib/cups/daemon/cups-exec "$R/lib/daemon/cups-exec"
  cat > "$R/lib/backend/vesksink" <<'EOB'
#!/bin/sh
# Test backend: device address vesksink:/abs/path; copies the job's bytes there.
[ $# -eq 0 ] && { echo 'direct vesksink "Unknown" "VESK test sink"'; exit 0; }
out="${DEVICE_URI#vesksink:}"
printf '%s' "$3" > "$out.title"
printf '%s' "$5" > "$out.options"
printf "%s" "${CONTENT_TYPE-}" > "$out.type"
if [ $# -ge 6 ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi
mv "$out.part" "$out"
EOB
  chmod 0700 "$R/lib/backend/vesksink"  # 0700: the spooler runs it as root
  cat > "$R/etc/cups-files.conf" <<EOC
ServerRoot $R/etc
ServerBin $R/lib
RequestRoot $R/spool
TempDir $R/spool/tmp
CacheDir $R/cache
StateDir $R/state
ErrorLog $R/log/error_log
AccessLog $R/log/access_log
PageLog $R/log/page_log
SystemGroup root
EOC
  cat > "$R/etc/cupsd.conf" <<EOC
LogLevel info
${LIMIT_REQUEST_BODY:+LimitRequestBody $LIMIT_REQUEST_BODY}
Listen $R/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOC
  printf 'Community\n' > "$R/etc/snmp.conf"  # no SNMP lookups by the backends
  cupsd -f -c "$R/etc/cupsd.conf" -s "$R/etc/cups-files.conf" > "$R/log/stdout" 2>&1 &
  echo $! > "$R/cupsd.pid"
  for _ in $(seq 1 500); do
    lpstat -r 2>/dev/null | grep -q "is running" && exit 0
    sleep 0.02
  done
  echo "private_cupsd.sh: the spooler did not start; see $R/log" >&2
  exit 1
  ;;
stop)
  [ -f "$R/cupsd.pid" ] || exit 0
  pid=$(cat "$R/cupsd.pid")
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  rm -f "$R/cupsd.pid"
  ;;
wait)
  for _ in $(seq 1 1000); do
    [ -z "$(lpstat -o "$3" 2>/dev/null)" ] && exit 0
    sleep 0.02
  done
  echo "private_cupsd.sh: jobs still waiting on $3" >&2
  exit 1
  ;;
*)
  echo "usage: private_cupsd.sh start|stop|wait DIR [QUEUE]" >&2
  exit 2
  ;;
esac

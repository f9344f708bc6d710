#!/bin/sh
# Runs a program against gnutls-serv echoing on a free loopback port:
#   with_gnutls_serv.sh GNUTLS_SERV CERT KEY PROGRAM [ARGS...]
# The program gets the port and the certificate after its own arguments;
# the server's log is shown when the program fails.
set -u
serv=$1 cert=$2 key=$3
shift 3
log=$(mktemp)
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; wait 2>/dev/null; rm -f "$log"' EXIT
# The port is drawn below the range the system hands outgoing connections
# their local ports from, as the interop peers' are, so another test's
# connection cannot hold it; a port taken all the same makes the server
# exit, and another is drawn.
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import random; print(20000 + random.randrange(12000))')
  "$serv" --echo -p "$port" --x509certfile="$cert" --x509keyfile="$key" >"$log" 2>&1 &
  pid=$!
  if python3 - "$port" "$pid" <<'PY'; then break; fi
import os, socket, sys, time
port, pid = int(sys.argv[1]), int(sys.argv[2])
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", port), 0.2).close()
        sys.exit(0)
    except OSError:
        try:
            os.kill(pid, 0)
        except OSError:
            sys.exit(1)
        time.sleep(0.1)
sys.exit(1)
PY
  kill $pid 2>/dev/null
  wait $pid 2>/dev/null
  pid=""
done
if [ -z "$pid" ]; then
  echo "gnutls-serv did not start"
  cat "$log"
  exit 1
fi
"$@" "$port" "$cert"
rc=$?
[ $rc -eq 0 ] || cat "$log"
exit $rc

#!/bin/sh
# Runs a program against gnutls-serv echoing on a free loopback port:
#   with_gnutls_serv.sh GNUTLS_SERV CERT KEY PROGRAM [ARGS...]
# The program gets the port and the certificate after its own arguments;
# the server's log is shown when the program fails.
set -u
serv=$1 cert=$2 key=$3
shift 3
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
log=$(mktemp)
"$serv" --echo -p "$port" --x509certfile="$cert" --x509keyfile="$key" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -f "$log"' EXIT
python3 - "$port" <<'PY' || { echo "gnutls-serv did not start"; cat "$log"; exit 1; }
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), 0.2).close()
        sys.exit(0)
    except OSError:
        time.sleep(0.1)
sys.exit(1)
PY
"$@" "$port" "$cert"
rc=$?
[ $rc -eq 0 ] || cat "$log"
exit $rc

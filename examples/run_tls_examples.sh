#!/bin/sh
# Runs one of the TLS and CMS examples against GnuTLS's tools on loopback
# and holds its transcript (what each case printed, and how it ended) to
# the expected file. The tools always run natively; the example runs under
# the emulator when one is given (the cross build's), which hands its
# sockets to the host.
#
# usage: run_tls_examples.sh client|server|cms EXPECTED PROGRAM [EMULATOR...]
# The tools are taken from PATH, or from GNUTLS_SERV, GNUTLS_CLI, CERTTOOL;
# QUORIX_UPDATE_EXPECTED=1 writes the transcript to EXPECTED instead.
set -u
kind=$1 expected=$2 program=$3
shift 3
EMULATOR="$*"
CERTS=$(cd "$(dirname "$0")/certs" && pwd)
SERV=${GNUTLS_SERV:-gnutls-serv}
CLI=${GNUTLS_CLI:-gnutls-cli}
CERTTOOL=${CERTTOOL:-certtool}
W=$(mktemp -d)
T=$W/transcript
: >"$T"
peer=""
cleanup() {
  [ -n "$peer" ] && kill "$peer" 2>/dev/null
  rm -rf "$W"
}
trap cleanup EXIT

# The example, under the emulator when there is one; a case that hangs
# ends after a minute.
example() {
  timeout 60 $EMULATOR "$program" "$@"
}

# A port for a peer that binds it itself, below the range outgoing
# connections take their local ports from; a taken one makes the peer
# fail and the caller draws again.
draw=$$
next_port() {
  draw=$(((draw * 1103515245 + 12345) % 2147483648))
  port=$((20000 + draw % 12000))
}

# Waits (up to ten seconds) until FILE holds TEXT or process PID is gone;
# true when the text came.
await() {
  i=0
  while [ $i -lt 100 ]; do
    grep -q "$2" "$1" 2>/dev/null && return 0
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

# gnutls-serv with a certificate and key, serving a fixed HTTP reply and
# the application protocol "http/1.1"; sets port and peer.
start_serv() {
  printf 'Hello from gnutls-serv.\n' >"$W/reply"
  for attempt in 1 2 3 4 5 6 7 8; do
    next_port
    # The last run's log goes first: the new peer's redirection empties it
    # only once it runs, and the wait must not read the old one.
    rm -f "$W/serv.log"
    "$SERV" --port "$port" --x509certfile "$CERTS/$1" --x509keyfile "$CERTS/$2" --httpdata "$W/reply" \
      --alpn http/1.1 --disable-client-cert >"$W/serv.log" 2>&1 &
    peer=$!
    await "$W/serv.log" "listening on IPv4" "$peer" && return 0
    kill "$peer" 2>/dev/null
    wait "$peer" 2>/dev/null
  done
  echo "gnutls-serv did not start" >&2
  exit 1
}

stop_peer() {
  kill "$peer" 2>/dev/null
  wait "$peer" 2>/dev/null
  peer=""
}

# One case: its title, then what the command printed and its exit status.
case_of() {
  title=$1
  shift
  echo "== $title" >>"$T"
  "$@" >>"$T" 2>"$W/stderr"
  echo "exit $?" >>"$T"
  sed "s/^/$title: /" "$W/stderr" >>"$W/errors"
}

client_cases() {
  start_serv server_cert.pem server_key.pem
  case_of "a server that verifies" example 127.0.0.1 "$port" server.test "$CERTS/ca_cert.pem"
  # gnutls-serv logs the server name the client sent.
  grep -o "Given server name.*" "$W/serv.log" | sed 's/^/gnutls-serv: /' >>"$T"
  case_of "another host name" example 127.0.0.1 "$port" other.test "$CERTS/ca_cert.pem"
  stop_peer
  start_serv other_server_cert.pem other_server_key.pem
  case_of "a CA the client does not trust" example 127.0.0.1 "$port" server.test "$CERTS/ca_cert.pem"
  stop_peer
  start_serv expired_cert.pem server_key.pem
  case_of "an expired certificate" example 127.0.0.1 "$port" server.test "$CERTS/ca_cert.pem"
  stop_peer
}

# Our server on a port of its own, and gnutls-cli sending it one line,
# with the client certificate named (or none); gnutls-cli's stdin stays
# open until the server is done, so that the echo can come back.
server_case() {
  title=$1
  shift
  for attempt in 1 2 3 4 5 6 7 8; do
    next_port
    rm -f "$W/server.out"
    timeout 60 $EMULATOR "$program" "$port" "$CERTS/server_cert.pem" "$CERTS/server_key.pem" "$CERTS/ca_cert.pem" \
      >"$W/server.out" 2>"$W/server.err" &
    peer=$!
    await "$W/server.out" "^listening" "$peer" && break
    wait "$peer" 2>/dev/null
  done
  {
    echo "a line for the echo"
    while kill -0 "$peer" 2>/dev/null; do sleep 0.1; done
  } | "$CLI" --port "$port" --x509cafile "$CERTS/ca_cert.pem" $CLIENT_CERT --sni-hostname server.test \
    --verify-hostname server.test --logfile "$W/cli.log" 127.0.0.1 >"$W/cli.out" 2>&1
  wait "$peer"
  status=$?
  peer=""
  echo "== $title" >>"$T"
  cat "$W/server.out" >>"$T"
  echo "exit $status" >>"$T"
  # What came back: the echo, or nothing when the handshake was refused
  # (how gnutls-cli words the refusal depends on when the alert came).
  if grep -v -e '^\*\*\*' -e '^$' "$W/cli.out" >"$W/echo"; then
    sed 's/^/gnutls-cli read: /' "$W/echo" >>"$T"
  else
    echo "gnutls-cli read nothing" >>"$T"
  fi
}

server_cases() {
  CLIENT_CERT="--x509certfile $CERTS/client_cert.pem --x509keyfile $CERTS/client_key.pem"
  server_case "a client with a certificate"
  CLIENT_CERT=""
  server_case "a client without one"
}

# certtool's verdict on a message: its signature status line.
certtool_verify() {
  "$CERTTOOL" --p7-verify --inder --load-ca-certificate "$CERTS/ca_cert.pem" "$@" >/dev/null 2>"$W/certtool.err"
  status=$?
  grep -o "Signature status: .*" "$W/certtool.err" | sed 's/^/certtool: /'
  return $status
}

cms_cases() {
  printf 'A message to sign, kept byte for byte.\nIts second line.\n' >"$W/data"
  printf 'A message to sign, kept byte for byte.\nIts second line!\n' >"$W/changed"
  signer="$CERTS/signer_cert.pem $CERTS/signer_key.pem"
  case_of "signed with the content inside" example sign $signer "$W/data" "$W/attached.der"
  case_of "certtool verifies it" certtool_verify --infile "$W/attached.der"
  case_of "and so do we" example verify "$CERTS/ca_cert.pem" "$W/attached.der"
  case_of "signed detached" example sign $signer "$W/data" "$W/detached.der" detached
  case_of "certtool verifies it with the content" certtool_verify --infile "$W/detached.der" --load-data "$W/data"
  case_of "we refuse it with other content" example verify "$CERTS/ca_cert.pem" "$W/detached.der" "$W/changed"
  "$CERTTOOL" --p7-sign --load-certificate "$CERTS/signer_cert.pem" --load-privkey "$CERTS/signer_key.pem" \
    --infile "$W/data" --outder --outfile "$W/theirs.der" 2>/dev/null
  "$CERTTOOL" --p7-detached-sign --load-certificate "$CERTS/signer_cert.pem" --load-privkey "$CERTS/signer_key.pem" \
    --infile "$W/data" --outder --outfile "$W/theirs_detached.der" 2>/dev/null
  case_of "certtool's signature, content inside" example verify "$CERTS/ca_cert.pem" "$W/theirs.der"
  case_of "certtool's detached signature" example verify "$CERTS/ca_cert.pem" "$W/theirs_detached.der" \
    "$W/data"
  case_of "certtool's signature against a CA that did not sign" example verify "$CERTS/other_ca_cert.pem" \
    "$W/theirs.der"
}

case $kind in
client) client_cases ;;
server) server_cases ;;
cms) cms_cases ;;
*)
  echo "unknown kind: $kind" >&2
  exit 2
  ;;
esac

# HTTP's lines end in CR LF; the transcript keeps only the LF.
tr -d '\r' <"$T" >"$W/got"
# QUORIX_UPDATE_EXPECTED=1 keeps this run's transcript as the expected one.
[ -n "${QUORIX_UPDATE_EXPECTED:-}" ] && cp "$W/got" "$expected"
if ! cmp -s "$W/got" "$expected"; then
  echo "the transcript differs from $expected:"
  diff "$expected" "$W/got"
  echo "what the cases wrote to standard error:"
  cat "$W/errors" "$W/server.err" 2>/dev/null
  exit 1
fi

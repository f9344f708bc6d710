#!/usr/bin/python3
"""An independent reader of multipart/signed S/MIME (python3's email
package): checks the form and writes out the signed part exactly as it
stands on the wire and the signature, for certtool to verify.

  read_smime.py MESSAGE CONTENT_OUT SIGNATURE_OUT
prints the micalg and protocol parameters; exit 1 when the message is not
a two-part multipart/signed message whose headers and signed part end\ntheir lines in CR LF.
"""
import email
import email.policy
import sys

raw = open(sys.argv[1], "rb").read()

def bare_lf(b):
    return b"\n" in b.replace(b"\r\n", b"")

# The header lines end in CR LF (the Base64 body of the signature may use
# bare LF, which readers accept).
if bare_lf(raw[:raw.index(b"\r\n\r\n")]):
    print("bare LF in the message headers")
    sys.exit(1)
msg = email.message_from_bytes(raw, policy=email.policy.compat32)
if msg.get_content_type() != "multipart/signed" or len(msg.get_payload()) != 2:
    print("not a two-part multipart/signed message")
    sys.exit(1)
boundary = msg.get_boundary().encode()
# The signed part is the bytes between the first boundary line and the CRLF
# before the next, as RFC 8551 has it.
start = raw.index(b"--" + boundary + b"\r\n") + len(boundary) + 4
end = raw.index(b"\r\n--" + boundary, start)
signed = raw[start:end]
if bare_lf(signed):
    print("bare LF in the signed part")
    sys.exit(1)
open(sys.argv[2], "wb").write(signed)
sig = msg.get_payload()[1]
if sig.get_content_type() not in ("application/pkcs7-signature", "application/x-pkcs7-signature"):
    print("second part is", sig.get_content_type())
    sys.exit(1)
open(sys.argv[3], "wb").write(sig.get_payload(decode=True))
print("micalg=" + msg.get_param("micalg"))
print("protocol=" + msg.get_param("protocol"))

// Fuzz target of our DTLS handshake in both roles: the input is a settings
// byte (bit 7 the role: set, the server; versions, certificate, a client
// certificate, the server's cookie exchange; fuzz/handshake_support.h) and
// then the peer's datagrams, one part each, each handed to the connection
// before one step. The clock stands still, so no retransmission timer
// fires; a client writes its ClientHello first. The seeds are the
// datagrams of our own client and server recorded against each other
// (fuzz/handshake_seeds.cc).
#include <cstddef>
#include <cstdint>

#include "fuzz/handshake_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  qfuzz::hs::run((data[0] & qfuzz::hs::kDtlsServer) != 0, true, data, size);
  return 0;
}

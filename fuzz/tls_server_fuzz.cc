// Fuzz target of our TLS server: the input is a settings byte (versions,
// certificate, a client certificate asked for, HelloRetryRequest, tickets,
// early data; fuzz/handshake_support.h) and then the client's records in
// parts (wire bytes, or a record's content which the harness seals under
// the client's current key), each handed to the server before one step of
// its handshake, and after it of its reads. The server has an ECDSA or RSA certificate, issues
// tickets and knows an external PSK under which it takes early data; its
// answers are dropped. The seeds are our client's flights
// (fuzz/handshake_seeds.cc), which the server's fixed random stream keeps
// valid through the whole handshake and a resumption.
#include <cstddef>
#include <cstdint>

#include "fuzz/handshake_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qfuzz::hs::run(true, false, data, size);
  return 0;
}

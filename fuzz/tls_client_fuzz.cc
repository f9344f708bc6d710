// Fuzz target of our TLS client: the input is a settings byte (versions, a
// client certificate, the external PSK and early data;
// fuzz/handshake_support.h) and then the server's records in parts (wire
// bytes, or a record's content which the harness seals under the server's
// current key, so that the encrypted flight is fuzzed as messages). The
// client writes its ClientHello first, then each part is handed to it
// before one step of its handshake, and after it of its reads (tickets,
// key updates, application data). With the random stream fixed the
// ClientHello is the same for every input, so the seeds, server flights
// recorded against it (fuzz/handshake_seeds.cc), stay valid as far as the
// transcript allows.
#include <cstddef>
#include <cstdint>

#include "fuzz/handshake_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qfuzz::hs::run(false, false, data, size);
  return 0;
}

// Fuzz target of the DER dump: ASN1_parse_dump over the input after its
// first byte, which picks the indent (bits 0 to 2) and how unknown or
// string content is dumped (bits 3 and 4: not at all, whole, in hex up to
// 1 or 16 bytes). The dump goes to a memory stream, and a dump that
// succeeds must have written something for a non-empty input.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"

namespace {

constexpr int kDumps[] = {0, -1, 1, 16};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  BIO *out = BIO_new(BIO_s_mem());
  if (out != nullptr) {
    const int r = ASN1_parse_dump(out, data + 1, static_cast<long>(size - 1), data[0] & 7, kDumps[data[0] >> 3 & 3]);
    if (r == 1 && size > 1 && BIO_pending(out) == 0) std::abort();
    BIO_free(out);
  }
  qfuzz::settle();
  return 0;
}

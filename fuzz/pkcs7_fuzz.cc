// Fuzz target of PKCS#7 in DER: the decoder, then printing, re-encoding,
// the signers and verification against a fixed store.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/pkcs7_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  PKCS7 *p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(size));
  if (p7 != nullptr) {
    qfuzz::pkcs7_checks(p7, nullptr);
    PKCS7_free(p7);
  }
  qfuzz::settle();
  return 0;
}

// Fuzz target of S/MIME: the MIME reader (headers, multipart boundaries,
// Base64 bodies), then what the PKCS#7 target does with the message it
// carries, the clear-signed part as the content.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/pkcs7_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BIO *in = qfuzz::mem_in(data, size);
  BIO *content = nullptr;
  PKCS7 *p7 = SMIME_read_PKCS7(in, &content);
  if (p7 != nullptr) {
    qfuzz::pkcs7_checks(p7, content);
    PKCS7_free(p7);
  }
  BIO_free(content);
  BIO_free(in);
  qfuzz::settle();
  return 0;
}

// Fuzz target of signed public keys and challenges: the input (after its
// first byte) as the Base64 text NETSCAPE_SPKI_b64_decode reads, or as the
// DER d2i_NETSCAPE_SPKI reads (bit 0 of the first byte). What decodes is
// printed, its key taken out and its signature checked with that key, and
// it is written again: the Base64 form must read back to the same DER.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"

namespace {

std::string der_of(const NETSCAPE_SPKI *spki) {
  unsigned char *der = nullptr;
  const int len = i2d_NETSCAPE_SPKI(spki, &der);
  std::string out = len > 0 ? std::string(reinterpret_cast<char *>(der), static_cast<size_t>(len)) : std::string();
  KRVN_free(der);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size - 1 > 65536) return 0;
  NETSCAPE_SPKI *spki = nullptr;
  if ((data[0] & 1) != 0) {
    const unsigned char *p = data + 1;
    spki = d2i_NETSCAPE_SPKI(nullptr, &p, static_cast<long>(size - 1));
  } else {
    // A length of 0 has the reader take the text's own length, so the text
    // is given with its terminator.
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    spki = NETSCAPE_SPKI_b64_decode(text.c_str(), static_cast<int>(text.size()));
  }
  if (spki != nullptr) {
    BIO *out = qfuzz::sink();
    NETSCAPE_SPKI_print(out, spki);
    BIO_free(out);
    if (EVP_PKEY *key = NETSCAPE_SPKI_get_pubkey(spki); key != nullptr) {
      NETSCAPE_SPKI_verify(spki, key);
      EVP_PKEY_free(key);
    }
    const std::string der = der_of(spki);
    if (char *b64 = NETSCAPE_SPKI_b64_encode(spki); b64 != nullptr) {
      NETSCAPE_SPKI *again = NETSCAPE_SPKI_b64_decode(b64, static_cast<int>(std::strlen(b64)));
      if (again == nullptr || der_of(again) != der) std::abort();
      NETSCAPE_SPKI_free(again);
      KRVN_free(b64);
    }
    NETSCAPE_SPKI_free(spki);
  }
  qfuzz::settle();
  return 0;
}

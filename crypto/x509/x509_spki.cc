// Signed public keys and challenges as the Base64 text browsers send, their
// key, and their text dump.
#include <cstring>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"

extern "C" {

// Converts a signed public key and challenge between its structure and Base64 text, going through
// a temporary DER buffer in both directions. Decoding and encoding each return a new object that
// the caller frees. The key functions reach through spkac to the embedded public key, and the
// printer reads the same fields without changing them.
NETSCAPE_SPKI *NETSCAPE_SPKI_b64_decode(const char *str, int len) {
  // A length of zero or less means that str is null-terminated and is measured here.
  if (len <= 0) len = static_cast<int>(std::strlen(str));
  auto *der = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len) + 1));
  if (der == nullptr) return nullptr;
  const int n = EVP_DecodeBlock(der, reinterpret_cast<const unsigned char *>(str), len);
  if (n < 0) {
    ERR_raise(ERR_LIB_X509, X509_R_BASE64_DECODE_ERROR);
    KRVN_free(der);
    return nullptr;
  }
  // The zero bytes a "=" completion adds sit after the record; the decoder
  // stops at the record's own end.
  const unsigned char *p = der;
  NETSCAPE_SPKI *spki = d2i_NETSCAPE_SPKI(nullptr, &p, n);
  KRVN_free(der);
  return spki;
}

char *NETSCAPE_SPKI_b64_encode(NETSCAPE_SPKI *spki) {
  // This first pass writes nothing and only gives the size for both buffers.
  const int der_len = i2d_NETSCAPE_SPKI(spki, nullptr);
  if (der_len <= 0) return nullptr;
  auto *der = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(der_len)));
  // Each started group of 3 bytes becomes 4 characters, plus the terminator: 100 bytes give 102 /
  // 3 = 34 groups, so 34 * 4 + 1 = 137.
  const size_t text_len = (static_cast<size_t>(der_len) + 2) / 3 * 4 + 1;
  auto *text = static_cast<char *>(KRVN_malloc(text_len));
  if (der == nullptr || text == nullptr) {
    KRVN_free(der);
    KRVN_free(text);
    return nullptr;
  }
  // Encoding moves p past the written bytes, so der keeps the start for the Base64 step and the
  // free.
  unsigned char *p = der;
  i2d_NETSCAPE_SPKI(spki, &p);
  EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text), der, der_len);
  KRVN_free(der);
  return text;
}

// The key comes with a reference of its own, which the caller frees.
EVP_PKEY *NETSCAPE_SPKI_get_pubkey(const NETSCAPE_SPKI *x) {
  if (x == nullptr || x->spkac == nullptr) return nullptr;
  return X509_PUBKEY_get(x->spkac->pubkey);
}

int NETSCAPE_SPKI_set_pubkey(NETSCAPE_SPKI *x, EVP_PKEY *pkey) {
  if (x == nullptr || x->spkac == nullptr) return 0;
  return X509_PUBKEY_set(&x->spkac->pubkey, pkey);
}

// Write results are not looked at, so the return value is 1 whatever the stream does. spki and its
// spkac must not be null.
int NETSCAPE_SPKI_print(BIO *out, NETSCAPE_SPKI *spki) {
  ASN1_OBJECT *key_alg = nullptr;
  X509_PUBKEY_get0_parts(&key_alg, nullptr, nullptr, nullptr, spki->spkac->pubkey);
  const int key_nid = OBJ_obj2nid(key_alg);
  BIO_printf(out, "Netscape SPKI:\n");
  BIO_printf(out, "  Public Key Algorithm: %s\n", key_nid == NID_undef ? "UNKNOWN" : OBJ_nid2ln(key_nid));
  // A key that cannot be loaded costs only its own section; the challenge and signature are still
  // printed.
  EVP_PKEY *pkey = X509_PUBKEY_get(spki->spkac->pubkey);
  if (pkey == nullptr) {
    BIO_printf(out, "  Unable to load public key\n");
  } else {
    EVP_PKEY_print_public(out, pkey, 4, nullptr);
    EVP_PKEY_free(pkey);
  }
  const ASN1_IA5STRING *chal = spki->spkac->challenge;
  // The length bounds the print, because an ASN.1 string need not end in a zero byte.
  if (chal != nullptr && ASN1_STRING_length(chal) > 0)
    BIO_printf(out, "  Challenge String: %.*s\n", ASN1_STRING_length(chal),
               reinterpret_cast<const char *>(ASN1_STRING_get0_data(chal)));
  const int sig_nid = OBJ_obj2nid(spki->sig_algor.algorithm);
  BIO_printf(out, "  Signature Algorithm: %s", sig_nid == NID_undef ? "UNKNOWN" : OBJ_nid2ln(sig_nid));
  const int n = ASN1_STRING_length(spki->signature);
  const unsigned char *s = ASN1_STRING_get0_data(spki->signature);
  for (int i = 0; i < n; ++i) {
    // The break comes before each row of 18, so it also ends the algorithm line above the first
    // row.
    if (i % 18 == 0) BIO_printf(out, "\n      ");
    BIO_printf(out, "%02x%s", s[i], i + 1 == n ? "" : ":");
  }
  BIO_printf(out, "\n");
  return 1;
}

}  // extern "C"

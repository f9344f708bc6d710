// What the PKCS#12 sources share: the records behind the public types and
// the common codes of this library.
#ifndef QUORIX_CRYPTO_PKCS12_P12_LOCAL_H
#define QUORIX_CRYPTO_PKCS12_P12_LOCAL_H

#include <cstdint>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"

struct pkcs12_bag_st {
  ASN1_OBJECT *type;
  union {
    ASN1_OCTET_STRING *x509cert;
    ASN1_OCTET_STRING *x509crl;
    ASN1_OCTET_STRING *octet;
    ASN1_IA5STRING *sdsicert;
    ASN1_TYPE *other;
  } value;
};

struct PKCS12_SAFEBAG_st {
  ASN1_OBJECT *type;
  // Read by type: keyBag, pkcs8ShroudedKeyBag, safeContentsBag, the three
  // PKCS12_BAGS kinds, anything else.
  union {
    PKCS12_BAGS *bag;
    PKCS8_PRIV_KEY_INFO *keybag;
    X509_SIG *shkeybag;
    KORVANE_STACK_OF(PKCS12_SAFEBAG) *safes;
    ASN1_TYPE *other;
  } value;
  KORVANE_STACK_OF(X509_ATTRIBUTE) *attrib;
};

struct PKCS12_MAC_DATA_st {
  X509_SIG *dinfo;
  ASN1_OCTET_STRING *salt;
  ASN1_INTEGER *iter;
};

namespace krvn::pkcs12 {

constexpr int kNidKeyBag = 150;
constexpr int kNidShroudedKeyBag = 151;
constexpr int kNidCertBag = 152;
constexpr int kNidCrlBag = 153;
constexpr int kNidSecretBag = 154;
constexpr int kNidSafeContentsBag = 155;
constexpr int kNidFriendlyName = 156;
constexpr int kNidLocalKeyId = 157;
constexpr int kNidX509Certificate = 158;
constexpr int kNidSdsiCertificate = 159;
constexpr int kNidX509Crl = 160;
constexpr int kNidCspName = 417;
constexpr int kNidKeyUsage = 83;
constexpr int kNidLocalKeySet = 856;
constexpr int kNidPkcs7Data = 21;
constexpr int kNidPkcs7Encrypted = 26;
constexpr int kNidPbeSha1Rc2_40 = 149;
constexpr int kNidAes256Cbc = 427;
constexpr int kNidPbes2 = 161;
constexpr int kNidPbkdf2 = 69;
constexpr int kNidPbmac1 = 162;
constexpr int kNidHmacWithSha1 = 163;

// A password or name that cannot be converted: this library's number
// flagged as common, with no text of its own.
constexpr int kPasswordConversion = ERR_LIB_PKCS12 | ERR_RFLAG_COMMON;
// Random bytes not available: the random library's number, common.
constexpr int kNoRandom = ERR_LIB_RAND | ERR_RFLAG_COMMON;

// The identifier for a number that names a cipher (PBES2 with it, the
// cipher's preferred PRF) or a PBE algorithm; null salt: random. Null
// when it cannot be built.
X509_ALGOR *algorithm_for_nid(int nid, int iter, unsigned char *salt, int saltlen, KRVN_LIB_CTX *libctx,
                              const char *propq);

// The iteration count a file gives: absent means 1. A count of zero, a
// negative one or one beyond an int would run no rounds or wrap, so it is
// refused (0) rather than used.
inline int iteration_count(const ASN1_INTEGER *iter, int *out) {
  if (iter == nullptr) {
    *out = 1;
    return 1;
  }
  int64_t v = 0;
  if (ASN1_INTEGER_get_int64(&v, iter) == 0 || v < 1 || v > INT32_MAX) return 0;
  *out = static_cast<int>(v);
  return 1;
}

}  // namespace krvn::pkcs12

#endif

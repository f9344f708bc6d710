// What the PKCS#12 sources share: the records behind the public types and
// the common codes of this library.
#ifndef QUORIX_CRYPTO_PKCS12_P12_LOCAL_H
#define QUORIX_CRYPTO_PKCS12_P12_LOCAL_H

#include <cstdint>

#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/pkcs7.h"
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
  ASN1_INTEGER *iter;  // absent: 1
};

struct PKCS12_st {
  ASN1_INTEGER *version;
  PKCS12_MAC_DATA *mac;
  // Of type data; its OCTET STRING holds the PKCS12_AUTHSAFES, and its
  // context record is the file's library context and property query.
  PKCS7 *authsafes;
};

// A MAC key generator: (pass, passlen, salt, saltlen, id, iter, n, out,
// md), 1 on success; called through the bridge.
typedef int PKCS12_KEY_GEN(const char *pass, int passlen, unsigned char *salt, int slen, int id, int iter, int n,
                           unsigned char *out, const EVP_MD *md_type);

extern "C" {
// The MAC over the container: classic, or PBMAC1 when pbmac1_md_nid names
// the HMAC digest (keyed from the identifier's parameters without
// key_gen, by key_gen with pbmac1_kdf_nid's digest otherwise).
int pkcs12_gen_mac(PKCS12 *p12, const char *pass, int passlen, unsigned char *mac, unsigned int *maclen,
                   int pbmac1_md_nid, int pbmac1_kdf_nid, PKCS12_KEY_GEN *pkcs12_key_gen);
int pkcs12_pbmac1_pbkdf2_key_gen(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter,
                                 int keylen, unsigned char *key, const EVP_MD *digest);
int pkcs12_setup_mac(PKCS12 *p12, int iter, unsigned char *salt, int saltlen, int nid);
const PKCS7_CTX *krvn_pkcs12_get0_pkcs7ctx(const PKCS12 *p12);
// What an encryption identifier is: the PBE algorithm or PBES2 PRF, the
// iteration count, the salt length and the PBES2 cipher (0 for PBE).
int pkcs12_alg_get(const X509_ALGOR *alg, int *pnid, int *piter, int *psaltlen, int *cipherid);
}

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

// An encrypted-data safe of bags under the identifier make_alg(arg)
// builds (taken by the safe); errors are recorded against the public
// packer.
PKCS7 *pack_encrypted_under(X509_ALGOR *(*make_alg)(void *), void *arg, const char *pass, int passlen,
                             KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, KRVN_LIB_CTX *ctx, const char *propq);

template <class MakeAlg>
PKCS7 *pack_encrypted(MakeAlg make_alg, const char *pass, int passlen, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags,
                      KRVN_LIB_CTX *ctx, const char *propq) {
  return pack_encrypted_under([](void *a) { return (*static_cast<MakeAlg *>(a))(); }, &make_alg, pass, passlen, bags,
                              ctx, propq);
}

// The lists the file builders and readers hold while they work.
using BagList = KORVANE_STACK_OF(PKCS12_SAFEBAG);
using SafeList = KORVANE_STACK_OF(PKCS7);
using CertList = KORVANE_STACK_OF(X509);
inline void free_bags(BagList *bags) { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); }
inline void free_safes(SafeList *safes) { sk_PKCS7_pop_free(safes, PKCS7_free); }
inline void free_certs(CertList *certs) { sk_X509_pop_free(certs, X509_free); }
using OwnedBags = krvn::Owned<BagList, free_bags>;
using OwnedSafes = krvn::Owned<SafeList, free_safes>;
using OwnedCerts = krvn::Owned<CertList, free_certs>;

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

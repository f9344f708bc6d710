// The key record of X25519, X448, Ed25519 and Ed448: raw key bytes, the
// library context and property query the Edwards keys fetch their digest
// with, and a reference count. The arithmetic lives in curve25519.h and
// curve448.h.
#ifndef QUORIX_INTERNAL_ECX_H
#define QUORIX_INTERNAL_ECX_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/types.h"

struct X509_algor_st;
typedef struct evp_pkey_asn1_method_st EVP_PKEY_ASN1_METHOD;

// The key-type identifiers (object numbers) of the four curves.
inline constexpr int ECX_NID_X25519 = 1034;
inline constexpr int ECX_NID_X448 = 1035;
inline constexpr int ECX_NID_ED25519 = 1087;
inline constexpr int ECX_NID_ED448 = 1088;

inline constexpr size_t X25519_KEYLEN = 32;
inline constexpr size_t ED25519_KEYLEN = 32;
inline constexpr size_t ECX_MAX_KEYLEN = 57;

typedef enum {
  ECX_KEY_TYPE_X25519 = 0,
  ECX_KEY_TYPE_X448 = 1,
  ECX_KEY_TYPE_ED25519 = 2,
  ECX_KEY_TYPE_ED448 = 3
} ECX_KEY_TYPE;

inline uint32_t ecx_keylen_of_type(ECX_KEY_TYPE type) {
  return type == ECX_KEY_TYPE_X25519 || type == ECX_KEY_TYPE_ED25519 ? 32 : type == ECX_KEY_TYPE_X448 ? 56 : 57;
}

// Every identifier that is none of the other three takes Ed448's values.
inline ECX_KEY_TYPE ecx_type_of_nid(int id) {
  switch (id) {
    case ECX_NID_X25519: return ECX_KEY_TYPE_X25519;
    case ECX_NID_X448: return ECX_KEY_TYPE_X448;
    case ECX_NID_ED25519: return ECX_KEY_TYPE_ED25519;
    default: return ECX_KEY_TYPE_ED448;
  }
}

// Operations of krvn_ecx_key_op.
inline constexpr int KEY_OP_PUBLIC = 0;
inline constexpr int KEY_OP_PRIVATE = 1;
inline constexpr int KEY_OP_KEYGEN = 2;

// Selection bits of krvn_ecx_key_dup.
inline constexpr int ECX_SELECT_PRIVATE = 1;
inline constexpr int ECX_SELECT_PUBLIC = 2;

typedef struct ecx_key_st {
  KRVN_LIB_CTX *libctx;  // borrowed
  char *propq;
  unsigned int haspubkey : 1;
  // pubkey was derived from privkey here, so signing need not check the pair
  // again; whatever writes either half on its own clears it.
  unsigned int pair_checked : 1;
  uint8_t pubkey[ECX_MAX_KEYLEN];
  uint8_t *privkey;  // keylen bytes, wiped when freed
  uint32_t keylen;
  ECX_KEY_TYPE type;
  int32_t references;
} ECX_KEY;

// The key-method records of the four types (crypto/ec/ecx_ameth.cc), rows
// of the key-method registry.
extern const EVP_PKEY_ASN1_METHOD krvn_ecx25519_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD krvn_ecx448_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD krvn_ed25519_asn1_meth;
extern const EVP_PKEY_ASN1_METHOD krvn_ed448_asn1_meth;

extern "C" {
ECX_KEY *krvn_ecx_key_new(KRVN_LIB_CTX *libctx, ECX_KEY_TYPE type, int haspubkey, const char *propq);
void krvn_ecx_key_set0_libctx(ECX_KEY *key, KRVN_LIB_CTX *libctx);
uint8_t *krvn_ecx_key_allocate_privkey(ECX_KEY *key);
int krvn_ecx_key_up_ref(ECX_KEY *key);
void krvn_ecx_key_free(ECX_KEY *key);
// A key made for a key object goes to it under type id; a refused
// assignment (or no key) frees it and answers 0.
int krvn_ecx_assign(EVP_PKEY *pk, int id, ECX_KEY *key);
ECX_KEY *krvn_ecx_key_dup(const ECX_KEY *key, int selection);
// A freshly drawn X25519 or X448 private key takes the form RFC 7748
// gives generated keys; the Edwards keys are left as drawn.
void krvn_ecx_clamp_private(ECX_KEY *key);
int krvn_ecx_public_from_private(ECX_KEY *key);
// A public key given beside a private one must be the private key's own;
// a refused load leaves the record as it was.
int krvn_ecx_key_fromdata(ECX_KEY *key, const KRVN_PARAM *params, int include_private);
ECX_KEY *krvn_ecx_key_op(const struct X509_algor_st *palg, const unsigned char *p, int plen, int id, int op,
                         KRVN_LIB_CTX *libctx, const char *propq);
// A private key from PKCS#8 private-key information (RFC 8410 form).
ECX_KEY *krvn_ecx_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *libctx, const char *propq);
// An Ed25519, Ed25519ctx or Ed25519ph signature (flags as krvn_ed25519_sign)
// by the record's private key under its public key; a pair the record did not
// derive itself is checked, and refused when it does not belong together.
int krvn_ecx_ed25519_sign(const ECX_KEY *key, uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len,
                          int dom2flag, int phflag, int csflag, const uint8_t *context, size_t context_len);
// keylen must be the length of both keys.
int krvn_ecx_compute_key(ECX_KEY *peer, ECX_KEY *priv, size_t keylen, unsigned char *secret, size_t *secretlen,
                         size_t outlen);
}

#endif

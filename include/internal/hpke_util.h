// The labelled HKDF steps of hybrid public-key encryption (RFC 9180) and
// its KEM description rows, shared by the HPKE context and the DH-based key
// encapsulations, which derive key pairs and shared secrets with the same
// labelled KDF.
#ifndef QUORIX_INTERNAL_HPKE_UTIL_H
#define QUORIX_INTERNAL_HPKE_UTIL_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/hpke.h"
#include "include/korvane/types.h"

extern "C" {

// One KEM: its id, the key type and group name (none for the Montgomery
// curves) of its keys, the digest of its HKDF, the lengths of the shared
// secret, the encapsulated key, the public and the private key, and the
// mask on the first byte of a candidate private key.
typedef struct {
  uint16_t kem_id;
  const char *keytype;
  const char *groupname;
  const char *mdname;
  size_t Nsecret;
  size_t Nenc;
  size_t Npk;
  size_t Nsk;
  uint8_t Nskmask;
} KRVN_HPKE_KEM_INFO;

// The row of a KEM id; null (provider "invalid curve") for 0 or an unknown id.
const KRVN_HPKE_KEM_INFO *krvn_HPKE_KEM_INFO_find_id(uint16_t kemid);
// The first row whose group name, or key type where it has none, equals the
// name ignoring case; null (provider "invalid curve") otherwise.
const KRVN_HPKE_KEM_INFO *krvn_HPKE_KEM_INFO_find_curve(const char *curve);

// One KDF: its id, the digest of its HKDF and the hash length Nh.
typedef struct {
  uint16_t kdf_id;
  const char *mdname;
  size_t Nh;
} KRVN_HPKE_KDF_INFO;

// One AEAD: its id, cipher name (none for the export-only id), tag, key
// and nonce lengths.
typedef struct {
  uint16_t aead_id;
  const char *name;
  size_t taglen;
  size_t Nk;
  size_t Nn;
} KRVN_HPKE_AEAD_INFO;

// The row of an id; null with provider "invalid kdf" / "invalid aead".
const KRVN_HPKE_KDF_INFO *krvn_HPKE_KDF_INFO_find_id(uint16_t kdfid);
const KRVN_HPKE_AEAD_INFO *krvn_HPKE_AEAD_INFO_find_id(uint16_t aeadid);

// A row drawn uniformly from the library context's generator (never the
// export-only AEAD); null when the draw fails.
const KRVN_HPKE_KEM_INFO *krvn_HPKE_KEM_INFO_find_random(KRVN_LIB_CTX *libctx);
const KRVN_HPKE_KDF_INFO *krvn_HPKE_KDF_INFO_find_random(KRVN_LIB_CTX *libctx);
const KRVN_HPKE_AEAD_INFO *krvn_HPKE_AEAD_INFO_find_random(KRVN_LIB_CTX *libctx);

// "kem,kdf,aead", each by any of its names ignoring case; 1 or 0.
int krvn_hpke_str2suite(const char *suitestr, KRVN_HPKE_SUITE *suite);

// A context of the named KDF, with "digest" (and "properties") set when a
// digest is named; null on any failure.
EVP_KDF_CTX *krvn_kdf_ctx_create(const char *kdfname, const char *mdname, KRVN_LIB_CTX *libctx,
                                 const char *propq);

// HKDF-Extract and HKDF-Expand through the context.
int krvn_hpke_kdf_extract(EVP_KDF_CTX *kctx, unsigned char *prk, size_t prklen, const unsigned char *salt,
                          size_t saltlen, const unsigned char *ikm, size_t ikmlen);
int krvn_hpke_kdf_expand(EVP_KDF_CTX *kctx, unsigned char *okm, size_t okmlen, const unsigned char *prk,
                         size_t prklen, const unsigned char *info, size_t infolen);

// LabeledExtract and LabeledExpand of RFC 9180: the version label, the
// protocol label ("HPKE" or "KEM") and the suite id before the label and
// the input (the expand's info starts with the output length, two bytes).
int krvn_hpke_labeled_extract(EVP_KDF_CTX *kctx, unsigned char *prk, size_t prklen, const unsigned char *salt,
                              size_t saltlen, const char *protocol_label, const unsigned char *suiteid,
                              size_t suiteidlen, const char *label, const unsigned char *ikm, size_t ikmlen);
int krvn_hpke_labeled_expand(EVP_KDF_CTX *kctx, unsigned char *okm, size_t okmlen, const unsigned char *prk,
                             size_t prklen, const char *protocol_label, const unsigned char *suiteid,
                             size_t suiteidlen, const char *label, const unsigned char *info, size_t infolen);

}  // extern "C"

#endif

// HPKE key pairs: public keys from their encoded bytes, key generation
// (deterministic from ikm when given), the suite check and GREASE values.
#include "crypto/hpke/hpke_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"

namespace {

// Builds HPKE public keys from encoded bytes, generates key pairs for a cipher suite, and makes up
// GREASE values that have the shape of real HPKE output. Key generation checks the suite first,
// then lets the KEM row decide the key type and, for EC, the curve. The GREASE function runs that
// same key generation to get a well-formed encapsulated value, throws the private key away and
// fills the ciphertext with random bytes. Nothing is kept between calls: results go into the
// caller's buffers and pointers.
constexpr char kParamGroup[] = "group";
constexpr char kParamDhkemIkm[] = "dhkem-ikm";
// Longest ikm in bytes that key generation takes: 66 passes, 67 is refused before any key object
// is made.
constexpr size_t kMaxIkm = 66;

using PkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using Pkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;

// An EC key on the named curve whose public point is the given encoding.
EVP_PKEY *evp_pkey_new_raw_nist_public_key(KRVN_LIB_CTX *libctx, const char *propq, const char *gname,
                                          const unsigned char *pub, size_t publen) {
  PkeyCtx pctx(EVP_PKEY_CTX_new_from_name(libctx, "EC", propq));
  // Only the group is set, so the parameter generation below yields a key that has a curve but no
  // public point yet.
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_utf8_string(kParamGroup, const_cast<char *>(gname), 0),
                          KRVN_PARAM_construct_end()};
  EVP_PKEY *raw = nullptr;
  if (pctx.get() == nullptr || EVP_PKEY_paramgen_init(pctx.get()) != 1 ||
      EVP_PKEY_CTX_set_params(pctx.get(), params) != 1 || EVP_PKEY_paramgen(pctx.get(), &raw) != 1) {
    EVP_PKEY_free(raw);
    KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, nullptr);
  }
  Pkey key(raw);
  // The encoded point has meaning only on a known curve, so this must follow the parameter
  // generation. If it fails, the owner frees the unfinished key.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_set1_encoded_public_key(key.get(), pub, publen) != 1, ERR_LIB_CRYPTO,
                       ERR_R_INTERNAL_ERROR, nullptr);
  return key.release();
}

}  // namespace

namespace krvn::hpke {

EVP_PKEY *pkey_from_encoded(KRVN_LIB_CTX *libctx, const char *propq, const KRVN_HPKE_KEM_INFO *kem,
                            const unsigned char *pub, size_t publen) {
  // EC rows share one key type, so the curve has to come from the group name. X25519 and X448 rows
  // have a null group, and their key type says enough.
  if (kem->groupname != nullptr) return evp_pkey_new_raw_nist_public_key(libctx, propq, kem->groupname, pub, publen);
  return EVP_PKEY_new_raw_public_key_ex(libctx, kem->keytype, propq, pub, publen);
}

}  // namespace krvn::hpke

extern "C" {

// The export-only AEAD id 0xFFFF has a row of its own and therefore passes. The look-ups run in
// the order KEM, KDF, AEAD and stop at the first unknown id.
int KRVN_HPKE_suite_check(KRVN_HPKE_SUITE suite) {
  return krvn_HPKE_KEM_INFO_find_id(suite.kem_id) != nullptr && krvn_HPKE_KDF_INFO_find_id(suite.kdf_id) != nullptr &&
                 krvn_HPKE_AEAD_INFO_find_id(suite.aead_id) != nullptr
             ? 1
             : 0;
}

int KRVN_HPKE_keygen(KRVN_HPKE_SUITE suite, unsigned char *pub, size_t *publen, EVP_PKEY **priv,
                     const unsigned char *ikm, size_t ikmlen, KRVN_LIB_CTX *libctx, const char *propq) {
  // On entry *publen is the room in pub; on success it becomes the length written.
  KRVN_RAISE_RETURN_IF(pub == nullptr || publen == nullptr || *publen == 0 || priv == nullptr, ERR_LIB_CRYPTO,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Because an unknown KEM id is turned away here, the kem pointer found below is used without a
  // null check.
  KRVN_RAISE_RETURN_IF(KRVN_HPKE_suite_check(suite) != 1, ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  // Pointer and length must agree: either both are given or the ikm is null with length 0.
  KRVN_RAISE_RETURN_IF((ikmlen != 0 && ikm == nullptr) || (ikmlen == 0 && ikm != nullptr) || ikmlen > kMaxIkm,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_id(suite.kem_id);
  PkeyCtx pctx(EVP_PKEY_CTX_new_from_name(libctx, kem->keytype, propq));
  // Sized for the fullest case: group, ikm and end marker. X25519 without ikm uses the first slot
  // alone, for the end marker.
  KRVN_PARAM params[3];
  KRVN_PARAM *p = params;
  if (kem->groupname != nullptr)
    *p++ = KRVN_PARAM_construct_utf8_string(kParamGroup, const_cast<char *>(kem->groupname), 0);
  if (ikm != nullptr)
    *p++ = KRVN_PARAM_construct_octet_string(kParamDhkemIkm, const_cast<unsigned char *>(ikm), ikmlen);
  *p = KRVN_PARAM_construct_end();
  EVP_PKEY *raw = nullptr;
  if (pctx.get() == nullptr || EVP_PKEY_keygen_init(pctx.get()) != 1 ||
      EVP_PKEY_CTX_set_params(pctx.get(), params) != 1 || EVP_PKEY_generate(pctx.get(), &raw) != 1) {
    EVP_PKEY_free(raw);
    KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  }
  Pkey key(raw);
  // The public key is exported before *priv is set, so a failure here frees the new key and leaves
  // *priv untouched.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_get_octet_string_param(key.get(), krvn::hpke::kParamEncodedPub, pub, *publen,
                                                       publen) != 1,
                       ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  *priv = key.release();
  return 1;
}

int KRVN_HPKE_get_grease_value(const KRVN_HPKE_SUITE *suite_in, KRVN_HPKE_SUITE *suite, unsigned char *enc,
                               size_t *enclen, unsigned char *ct, size_t ctlen, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  KRVN_RAISE_RETURN_IF(suite == nullptr || enc == nullptr || enclen == nullptr || ct == nullptr || ctlen == 0,
                       ERR_LIB_CRYPTO, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  KRVN_HPKE_SUITE chosen;
  if (suite_in == nullptr) {
    const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_random(libctx);
    const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_random(libctx);
    const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_random(libctx);
    KRVN_RAISE_RETURN_IF(kem == nullptr || kdf == nullptr || aead == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR,
                         0);
    chosen = {kem->kem_id, kdf->kdf_id, aead->aead_id};
  } else {
    chosen = *suite_in;
  }
  // A random pick is looked up again as well, so both branches share one check, and a caller's
  // unknown id is caught here.
  const KRVN_HPKE_KEM_INFO *kem = krvn_HPKE_KEM_INFO_find_id(chosen.kem_id);
  const KRVN_HPKE_KDF_INFO *kdf = krvn_HPKE_KDF_INFO_find_id(chosen.kdf_id);
  const KRVN_HPKE_AEAD_INFO *aead = krvn_HPKE_AEAD_INFO_find_id(chosen.aead_id);
  KRVN_RAISE_RETURN_IF(kem == nullptr || kdf == nullptr || aead == nullptr, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  *suite = chosen;
  // The ciphertext must be longer than the tag alone: with a 16-byte tag the least is 17 bytes. By
  // this point *suite has already been written, even if the sizes are refused.
  KRVN_RAISE_RETURN_IF(ctlen <= aead->taglen || *enclen < kem->Npk, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  EVP_PKEY *raw = nullptr;
  if (KRVN_HPKE_keygen(chosen, enc, enclen, &raw, nullptr, 0, libctx, propq) != 1)
    KRVN_RAISE_RETURN(ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  // Only the public half, already in enc, is wanted.
  EVP_PKEY_free(raw);
  KRVN_RAISE_RETURN_IF(RAND_bytes_ex(libctx, ct, ctlen, 0) <= 0, ERR_LIB_CRYPTO, ERR_R_INTERNAL_ERROR, 0);
  return 1;
}

}  // extern "C"

// scrypt parameters in PBES2: the builder of a PBES2/scrypt identifier and
// the key generator that turns one and a password into a cipher key.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/asn1/pbe_local.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

namespace {

// Handles scrypt as the key derivation of PBES2, in both directions. For writing,
// PKCS5_pbe2_set_scrypt checks the cost parameters, has pbe2_with_encryption fill the cipher half,
// and puts the output of scrypt_keyfunc in as the derivation half. For reading,
// PKCS5_v2_scrypt_keyivgen_ex unpacks the same SCRYPT_PARAMS, derives a key from the password and
// loads it into a cipher context that must already have its cipher set.
const ASN1_TEMPLATE kScryptParamFields[] = {
    KRVN_ASN1_TT(0, 0, SCRYPT_PARAMS, salt, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, SCRYPT_PARAMS, costParameter, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, SCRYPT_PARAMS, blockSize, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, SCRYPT_PARAMS, parallelizationParameter, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, SCRYPT_PARAMS, keyLength, ASN1_INTEGER),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(SCRYPT_PARAMS, SCRYPT_PARAMS, kScryptParamFields, nullptr)
KRVN_ITEM_FUNCS(SCRYPT_PARAMS)

namespace {

// Returns a new scrypt identifier that the caller owns, or null. A null salt is replaced by random
// bytes, and a keylen of zero or less leaves the optional keyLength out.
X509_ALGOR *scrypt_keyfunc(const unsigned char *salt, int saltlen, uint64_t N, uint64_t r, uint64_t p,
                           int keylen) {
  using namespace krvn::asn1;
  SCRYPT_PARAMS *sp = SCRYPT_PARAMS_new();
  X509_ALGOR *ret = nullptr;
  const int len = pbe_salt_length(salt, saltlen, kPbes2SaltLength);
  if (len < 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_PASSED_INVALID_ARGUMENT);
    SCRYPT_PARAMS_free(sp);
    return nullptr;
  }
  // With a null salt this only sets aside len bytes, which the next step fills with random data.
  if (sp == nullptr || ASN1_STRING_set(sp->salt, salt, len) != 1) goto asn1_err;
  if (salt == nullptr && RAND_bytes(sp->salt->data, len) <= 0) goto err;
  if (ASN1_INTEGER_set_uint64(sp->costParameter, N) != 1 || ASN1_INTEGER_set_uint64(sp->blockSize, r) != 1 ||
      ASN1_INTEGER_set_uint64(sp->parallelizationParameter, p) != 1)
    goto asn1_err;
  if (keylen > 0) {
    sp->keyLength = ASN1_INTEGER_new();
    if (sp->keyLength == nullptr || ASN1_INTEGER_set_int64(sp->keyLength, keylen) != 1) goto asn1_err;
  }
  ret = X509_ALGOR_new();
  if (ret == nullptr) goto asn1_err;
  ASN1_OBJECT_free(ret->algorithm);
  ret->algorithm = OBJ_nid2obj(kNidScrypt);
  if (ASN1_TYPE_pack_sequence(SCRYPT_PARAMS_it(), sp, &ret->parameter) == nullptr) goto asn1_err;
  SCRYPT_PARAMS_free(sp);
  return ret;
asn1_err:
  ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
err:
  X509_ALGOR_free(ret);
  SCRYPT_PARAMS_free(sp);
  return nullptr;
}

// Reads a non-negative INTEGER that fits 64 bits.
bool read_u64(const ASN1_INTEGER *a, uint64_t *out) {
  // An absent integer fails in the same way as one out of range, so callers need a single test for
  // both.
  return a != nullptr && ASN1_INTEGER_get_uint64(out, a) == 1;
}

}  // namespace

extern "C" {

X509_ALGOR *PKCS5_pbe2_set_scrypt(const EVP_CIPHER *cipher, const unsigned char *salt, int saltlen,
                                  unsigned char *aiv, uint64_t N, uint64_t r, uint64_t p) {
  using namespace krvn::asn1;
  if (cipher == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // With no key buffer this call only checks N, r and p and derives nothing. Running it first
  // refuses bad values before an identifier is built.
  if (EVP_PBE_scrypt(nullptr, 0, nullptr, 0, N, r, p, 0, nullptr, 0) == 0) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_INVALID_SCRYPT_PARAMETERS);
    return nullptr;
  }
  PBE2PARAM *pbe2 = pbe2_with_encryption(cipher, aiv, nullptr, nullptr);
  if (pbe2 == nullptr) return nullptr;
  X509_ALGOR *ret = nullptr;
  // Only RC2-CBC has its key length written; the 0 makes scrypt_keyfunc omit the field for other
  // ciphers.
  const int keylen = EVP_CIPHER_get_type(cipher) == kNidRc2Cbc ? EVP_CIPHER_get_key_length(cipher) : 0;
  X509_ALGOR_free(pbe2->keyfunc);
  pbe2->keyfunc = scrypt_keyfunc(salt, saltlen, N, r, p, keylen);
  if (pbe2->keyfunc == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
  } else {
    ret = pbe2_algor(pbe2);
  }
  PBE2PARAM_free(pbe2);
  return ret;
}

int PKCS5_v2_scrypt_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                                const EVP_CIPHER * /*cipher*/, const EVP_MD * /*md*/, int en_de,
                                KRVN_LIB_CTX *libctx, const char *propq) {
  unsigned char key[EVP_MAX_KEY_LENGTH];
  uint64_t N = 0, r = 0, p = 0, want = 0;
  int keylen = 0;
  int ok = 0;
  SCRYPT_PARAMS *sp = nullptr;
  if (EVP_CIPHER_CTX_get0_cipher(ctx) == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_CIPHER_SET);
    return 0;
  }
  sp = static_cast<SCRYPT_PARAMS *>(ASN1_TYPE_unpack_sequence(SCRYPT_PARAMS_it(), param));
  if (sp == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
    return 0;
  }
  keylen = EVP_CIPHER_CTX_get_key_length(ctx);
  // The key buffer holds the largest key; a longer one would run past it.
  if (keylen < 0 || keylen > EVP_MAX_KEY_LENGTH) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
    // Zero makes the cleanup at done skip the wipe, which would otherwise run with a length
    // outside the buffer.
    keylen = 0;
    goto done;
  }
  // The stored length is optional, but when present it must match the context: 16 in the
  // parameters is refused if the cipher wants 32. A negative value fails already in read_u64.
  if (sp->keyLength != nullptr &&
      (!read_u64(sp->keyLength, &want) || want != static_cast<uint64_t>(keylen))) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEYLENGTH);
    goto done;
  }
  // The call without a key buffer tests the decoded values alone, so bad parameters get their own
  // error before the costly derivation starts.
  if (!read_u64(sp->costParameter, &N) || !read_u64(sp->blockSize, &r) ||
      !read_u64(sp->parallelizationParameter, &p) ||
      EVP_PBE_scrypt_ex(nullptr, 0, nullptr, 0, N, r, p, 0, nullptr, 0, libctx, propq) == 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_ILLEGAL_SCRYPT_PARAMETERS);
    goto done;
  }
  // A negative passlen counts as an empty password; cast directly to size_t it would turn into a
  // huge length.
  if (EVP_PBE_scrypt_ex(pass, static_cast<size_t>(passlen < 0 ? 0 : passlen), sp->salt->data,
                        static_cast<size_t>(sp->salt->length), N, r, p, 0, key, static_cast<size_t>(keylen),
                        libctx, propq) == 0)
    goto done;
  // Only the key and the direction are set here. The null cipher and null IV keep what ctx already
  // holds, so the IV has to be loaded separately.
  ok = EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, en_de);
done:
  // Each exit after the unpacking passes through here, so the derived key does not stay on the
  // stack, whether or not the cipher accepted it.
  if (keylen != 0) KORVANE_cleanse(key, static_cast<size_t>(keylen));
  SCRYPT_PARAMS_free(sp);
  return ok;
}

int PKCS5_v2_scrypt_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                             const EVP_CIPHER *c, const EVP_MD *md, int en_de) {
  return PKCS5_v2_scrypt_keyivgen_ex(ctx, pass, passlen, param, c, md, en_de, nullptr, nullptr);
}

}  // extern "C"

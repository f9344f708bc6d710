// PBES2: the encryption scheme named in the parameters, keyed by the key
// derivation the parameters name (PBKDF2 here, scrypt beside the types).
#include "include/internal/pbe.h"
#include "include/internal/pbkdf2.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/fatal.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

namespace {

// Sets up a cipher context for password-based encryption from encoded parameters. The outer
// function looks up the key derivation and the cipher, puts the cipher and its decoded parameter
// into the context, then calls the derivation through a function pointer. The PBKDF2 function is
// such a derivation: it reads the key length from the context, derives that many bytes and
// installs them as the key. The context therefore carries state between the two, and must hold a
// cipher before the derivation runs.
constexpr int kNidHmacWithSha1 = 163;

}  // namespace

extern "C" {

// The cipher and digest arguments are ignored, since the decoded parameters name both; they only
// keep the signature in line with the other key generators.
int PKCS5_v2_PBE_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                             const EVP_CIPHER * /*c*/, const EVP_MD * /*md*/, int en_de, KRVN_LIB_CTX *libctx,
                             const char *propq) {
  PBE2PARAM *pbe2 = static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(PBE2PARAM_it(), param));
  if (pbe2 == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
    return 0;
  }
  EVP_CIPHER *fetched = nullptr;
  const EVP_CIPHER *cipher = nullptr;
  EVP_PBE_KEYGEN_EX *kdf = nullptr;
  char name[80];
  int ret = 0;
  // Added key-derivation rows carry no extended generator, so they are
  // refused here like an unknown one.
  if (!EVP_PBE_find_ex(EVP_PBE_TYPE_KDF, OBJ_obj2nid(pbe2->keyfunc->algorithm), nullptr, nullptr, nullptr, &kdf) ||
      kdf == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION);
    goto done;
  }
  // The cipher is found by the text form of its object identifier. If the conversion fails, the
  // lookup is skipped, so name is never read unfilled.
  if (OBJ_obj2txt(name, sizeof(name), pbe2->encryption->algorithm, 0) <= 0 ||
      (cipher = krvn::evp::pbe_cipher_by_name(name, libctx, propq, &fetched)) == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_CIPHER);
    goto done;
  }
  // The cipher goes in without key or IV first: decoding its parameter needs a context that knows
  // its cipher, and the derivation later asks that context for the key length.
  if (!EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, en_de)) goto done;
  if (EVP_CIPHER_asn1_to_param(ctx, pbe2->encryption->parameter) <= 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_CIPHER_PARAMETER_ERROR);
    goto done;
  }
  // Cipher and digest are passed as null because the context already holds the cipher and the
  // derivation's own parameters name the digest.
  ret = kdf(ctx, pass, passlen, pbe2->keyfunc->parameter, nullptr, nullptr, en_de, libctx, propq);
done:
  EVP_CIPHER_free(fetched);
  PBE2PARAM_free(pbe2);
  return ret;
}

int PKCS5_v2_PBE_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                          const EVP_CIPHER *c, const EVP_MD *md, int en_de) {
  return PKCS5_v2_PBE_keyivgen_ex(ctx, pass, passlen, param, c, md, en_de, nullptr, nullptr);
}

int PKCS5_v2_PBKDF2_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                                const EVP_CIPHER * /*c*/, const EVP_MD * /*md*/, int en_de,
                                KRVN_LIB_CTX *libctx, const char *propq) {
  unsigned char key[EVP_MAX_KEY_LENGTH];
  if (EVP_CIPHER_CTX_get0_cipher(ctx) == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_NO_CIPHER_SET);
    return 0;
  }
  int keylen = EVP_CIPHER_CTX_get_key_length(ctx);
  // The derived key must fit the fixed buffer. The cast makes a negative length count as too long.
  if (static_cast<unsigned>(keylen) > sizeof(key)) KRVN_die("assertion failed: keylen <= sizeof(key)");
  PBKDF2PARAM *kdf = static_cast<PBKDF2PARAM *>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_it(), param));
  if (kdf == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_DECODE_ERROR);
    return 0;
  }
  EVP_MD *fetched = nullptr;
  const EVP_MD *prf_md = nullptr;
  int prf_nid = kNidHmacWithSha1, md_nid = -1;
  int ret = 0;
  keylen = EVP_CIPHER_CTX_get_key_length(ctx);
  if (keylen < 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_INVALID_KEY_LENGTH);
    // The cleanup casts keylen to size_t, where a negative value would become a huge wipe length.
    keylen = 0;
    goto done;
  }
  // The encoded key length is optional and serves only as a cross-check: with a 32-byte cipher
  // key, an encoded 16 is refused, while an absent field is accepted.
  if (kdf->keylength != nullptr && ASN1_INTEGER_get(kdf->keylength) != keylen) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_KEYLENGTH);
    goto done;
  }
  if (kdf->prf != nullptr) prf_nid = OBJ_obj2nid(kdf->prf->algorithm);
  // The function is resolved in steps: its identifier gives a digest identifier through the PBE
  // table, that gives a short name, and the name gives the digest. Without a prf field the search
  // starts from the HMAC-SHA1 default.
  if (!EVP_PBE_find(EVP_PBE_TYPE_PRF, prf_nid, nullptr, &md_nid, nullptr) || OBJ_nid2sn(md_nid) == nullptr ||
      (prf_md = krvn::evp::pbe_digest_by_name(OBJ_nid2sn(md_nid), libctx, propq, &fetched)) == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_PRF);
    goto done;
  }
  // The salt is a typed value, so its type must be checked before the octet_string member is read.
  if (kdf->salt->type != V_ASN1_OCTET_STRING) {
    ERR_raise(ERR_LIB_EVP, EVP_R_UNSUPPORTED_SALT_TYPE);
    goto done;
  }
  // The key is installed only if derivation returns 1. Null cipher and IV arguments then keep the
  // cipher and IV already set in the context.
  if (krvn_pkcs5_pbkdf2_hmac_ex(pass, passlen, kdf->salt->value.octet_string->data,
                                kdf->salt->value.octet_string->length,
                                static_cast<int>(ASN1_INTEGER_get(kdf->iter)), prf_md, keylen, key, libctx,
                                propq) == 1)
    ret = EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nullptr, en_de);
done:
  KORVANE_cleanse(key, static_cast<size_t>(keylen));
  PBKDF2PARAM_free(kdf);
  EVP_MD_free(fetched);
  return ret;
}

int PKCS5_v2_PBKDF2_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                             const EVP_CIPHER *c, const EVP_MD *md, int en_de) {
  return PKCS5_v2_PBKDF2_keyivgen_ex(ctx, pass, passlen, param, c, md, en_de, nullptr, nullptr);
}

}  // extern "C"

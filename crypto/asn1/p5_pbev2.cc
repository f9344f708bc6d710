// PBES2, PBKDF2 and PBMAC1 parameters and the builders of the PBES2 and
// PBKDF2 algorithm identifiers.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/asn1/pbe_local.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"

namespace {

// Builds PBES2 algorithm identifiers, which nest two others: one for the key derivation and one
// for the cipher. pbe2_with_encryption fills the cipher half and settles the PRF,
// PKCS5_pbkdf2_set_ex makes the derivation half, and pbe2_algor wraps the pair.
// PKCS5_pbe2_set_iv_ex runs them in that order, because the PRF settled in the first step is an
// input to the second.
const ASN1_TEMPLATE kPbe2ParamFields[] = {
    KRVN_ASN1_TT(0, 0, PBE2PARAM, keyfunc, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PBE2PARAM, encryption, X509_ALGOR),
};

// Fields are encoded in the order listed. The salt is ASN1_ANY because the standard makes it a
// choice of types, which is why the builder has to tag it as an octet string.
const ASN1_TEMPLATE kPbkdf2ParamFields[] = {
    KRVN_ASN1_TT(0, 0, PBKDF2PARAM, salt, ASN1_ANY),
    KRVN_ASN1_TT(0, 0, PBKDF2PARAM, iter, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PBKDF2PARAM, keylength, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, PBKDF2PARAM, prf, X509_ALGOR),
};

const ASN1_TEMPLATE kPbmac1ParamFields[] = {
    KRVN_ASN1_TT(0, 0, PBMAC1PARAM, keyDerivationFunc, X509_ALGOR),
    KRVN_ASN1_TT(0, 0, PBMAC1PARAM, messageAuthScheme, X509_ALGOR),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(PBE2PARAM, PBE2PARAM, kPbe2ParamFields, nullptr)
KRVN_ITEM_FUNCS(PBE2PARAM)
KRVN_ASN1_SEQUENCE_ITEM(PBKDF2PARAM, PBKDF2PARAM, kPbkdf2ParamFields, nullptr)
KRVN_ITEM_FUNCS(PBKDF2PARAM)
KRVN_ASN1_SEQUENCE_ITEM(PBMAC1PARAM, PBMAC1PARAM, kPbmac1ParamFields, nullptr)
KRVN_ITEM_FUNCS(PBMAC1PARAM)

namespace krvn::asn1 {

// Returns a PBE2PARAM with its encryption half complete; the caller still has to replace keyfunc,
// and frees the result. prf_nid works both ways: null skips the choice of a PRF, -1 asks for one
// to be stored there, and any other value is left alone.
PBE2PARAM *pbe2_with_encryption(const EVP_CIPHER *cipher, unsigned char *aiv, int *prf_nid,
                                KRVN_LIB_CTX *libctx) {
  const int alg = EVP_CIPHER_get_type(cipher);
  if (alg == NID_undef) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER);
    return nullptr;
  }
  PBE2PARAM *pbe2 = PBE2PARAM_new();
  EVP_CIPHER_CTX *ctx = nullptr;
  unsigned char iv[EVP_MAX_IV_LENGTH];
  int ivlen = EVP_CIPHER_get_iv_length(cipher);
  if (pbe2 == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    return nullptr;
  }
  ASN1_OBJECT_free(pbe2->encryption->algorithm);
  pbe2->encryption->algorithm = OBJ_nid2obj(alg);
  pbe2->encryption->parameter = ASN1_TYPE_new();
  if (pbe2->encryption->parameter == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    goto err;
  }
  if (ivlen > EVP_MAX_IV_LENGTH) ivlen = EVP_MAX_IV_LENGTH;
  if (ivlen > 0) {
    // A caller's aiv must hold at least ivlen bytes, as no length comes with it. A null aiv asks
    // for a random IV.
    if (aiv != nullptr) {
      memcpy(iv, aiv, static_cast<size_t>(ivlen));
    } else if (RAND_bytes_ex(libctx, iv, static_cast<size_t>(ivlen), 0) <= 0) {
      goto err;
    }
  }
  ctx = EVP_CIPHER_CTX_new();
  if (ctx == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_EVP_LIB);
    goto err;
  }
  // No key is given. The context only has to carry the IV, so that EVP_CIPHER_param_to_asn1 below
  // can write it out as the cipher's parameters.
  if (!EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, ivlen > 0 ? iv : nullptr, 0)) goto err;
  if (EVP_CIPHER_param_to_asn1(ctx, pbe2->encryption->parameter) <= 0) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_ERROR_SETTING_CIPHER_PARAMS);
    goto err;
  }
  if (prf_nid != nullptr && *prf_nid == -1) {
    // A cipher without a preference answers with an error the caller never
    // asked about.
    ERR_set_mark();
    // The fallback is HMAC with SHA-256. The mark limits the pop below to errors raised by this
    // query, so earlier ones stay queued.
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_PBE_PRF_NID, 0, prf_nid) <= 0) *prf_nid = kNidHmacWithSha256;
    ERR_pop_to_mark();
  }
  EVP_CIPHER_CTX_free(ctx);
  return pbe2;
err:
  EVP_CIPHER_CTX_free(ctx);
  PBE2PARAM_free(pbe2);
  return nullptr;
}

X509_ALGOR *pbe2_algor(PBE2PARAM *pbe2) {
  X509_ALGOR *ret = X509_ALGOR_new();
  if (ret == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_X509_LIB);
    return nullptr;
  }
  ASN1_OBJECT_free(ret->algorithm);
  ret->algorithm = OBJ_nid2obj(kNidPbes2);
  if (ASN1_TYPE_pack_sequence(PBE2PARAM_it(), pbe2, &ret->parameter) == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    X509_ALGOR_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace krvn::asn1

extern "C" {

// A keylen or prf_nid of zero or less leaves its field out. A prf_nid of -1 is therefore not
// resolved to a preferred PRF here but reads back as HMAC-SHA1; for PBES2, pbe2_with_encryption
// has already resolved it.
X509_ALGOR *PKCS5_pbkdf2_set_ex(int iter, unsigned char *salt, int saltlen, int prf_nid, int keylen,
                                KRVN_LIB_CTX *libctx) {
  using namespace krvn::asn1;
  PBKDF2PARAM *kdf = PBKDF2PARAM_new();
  ASN1_OCTET_STRING *osalt = nullptr;
  unsigned char *sbytes = nullptr;
  X509_ALGOR *ret = nullptr;
  int len = 0;
  if (kdf == nullptr || (osalt = ASN1_OCTET_STRING_new()) == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    goto err;
  }
  // kdf takes ownership of osalt before it is filled, so the exits below free only kdf, while
  // osalt remains usable as a pointer into it.
  ASN1_TYPE_set(kdf->salt, V_ASN1_OCTET_STRING, osalt);
  len = pbe_salt_length(salt, saltlen, kPbes2SaltLength);
  if (len < 0) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_PASSED_INVALID_ARGUMENT);
    goto err;
  }
  sbytes = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len)));
  if (sbytes == nullptr) goto err;
  if (!pbe_fill_salt(sbytes, salt, len, libctx)) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_RAND_LIB);
    goto err;
  }
  ASN1_STRING_set0(osalt, sbytes, len);
  sbytes = nullptr;
  if (ASN1_INTEGER_set(kdf->iter, pbe_iteration_count(iter)) != 1) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    goto err;
  }
  if (keylen > 0) {
    kdf->keylength = ASN1_INTEGER_new();
    if (kdf->keylength == nullptr || ASN1_INTEGER_set(kdf->keylength, keylen) != 1) {
      ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
      goto err;
    }
  }
  // An absent PRF means HMAC-SHA1, so that one is never written.
  if (prf_nid > 0 && prf_nid != kNidHmacWithSha1) {
    kdf->prf = krvn_X509_ALGOR_from_nid(prf_nid, V_ASN1_NULL, nullptr);
    if (kdf->prf == nullptr) {
      ERR_raise(ERR_LIB_ASN1, ERR_R_X509_LIB);
      goto err;
    }
  }
  ret = X509_ALGOR_new();
  if (ret == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_X509_LIB);
    goto err;
  }
  ASN1_OBJECT_free(ret->algorithm);
  ret->algorithm = OBJ_nid2obj(kNidPbkdf2);
  if (ASN1_TYPE_pack_sequence(PBKDF2PARAM_it(), kdf, &ret->parameter) == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    X509_ALGOR_free(ret);
    ret = nullptr;
  }
// Success falls through to here too: by then sbytes is null and kdf has been encoded into ret. On
// a failure ret is null.
err:
  KRVN_free(sbytes);
  PBKDF2PARAM_free(kdf);
  return ret;
}

X509_ALGOR *PKCS5_pbkdf2_set(int iter, unsigned char *salt, int saltlen, int prf_nid, int keylen) {
  return PKCS5_pbkdf2_set_ex(iter, salt, saltlen, prf_nid, keylen, nullptr);
}

X509_ALGOR *PKCS5_pbe2_set_iv_ex(const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen,
                                 unsigned char *aiv, int prf_nid, KRVN_LIB_CTX *libctx) {
  using namespace krvn::asn1;
  PBE2PARAM *pbe2 = pbe2_with_encryption(cipher, aiv, &prf_nid, libctx);
  if (pbe2 == nullptr) return nullptr;
  X509_ALGOR *ret = nullptr;
  // RC2 takes keys of varying length, so the identifier has to state it: RC2-CBC with a 16-byte
  // key stores 16, while AES passes -1 and stores nothing.
  const int keylen = EVP_CIPHER_get_type(cipher) == kNidRc2Cbc ? EVP_CIPHER_get_key_length(cipher) : -1;
  // The keyfunc made by PBE2PARAM_new is freed before it is replaced. If the new one cannot be
  // built the field becomes null, so PBE2PARAM_free does not meet the old pointer again.
  X509_ALGOR_free(pbe2->keyfunc);
  pbe2->keyfunc = PKCS5_pbkdf2_set_ex(iter, salt, saltlen, prf_nid, keylen, libctx);
  if (pbe2->keyfunc == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
  } else {
    ret = pbe2_algor(pbe2);
  }
  PBE2PARAM_free(pbe2);
  return ret;
}

X509_ALGOR *PKCS5_pbe2_set_iv(const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen,
                              unsigned char *aiv, int prf_nid) {
  return PKCS5_pbe2_set_iv_ex(cipher, iter, salt, saltlen, aiv, prf_nid, nullptr);
}

// The null IV and the PRF of -1 ask for a random IV and the cipher's preferred PRF.
X509_ALGOR *PKCS5_pbe2_set(const EVP_CIPHER *cipher, int iter, unsigned char *salt, int saltlen) {
  return PKCS5_pbe2_set_iv_ex(cipher, iter, salt, saltlen, nullptr, -1, nullptr);
}

}  // extern "C"

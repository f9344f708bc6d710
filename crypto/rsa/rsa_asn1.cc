// The DER forms of RSA keys and of the RSASSA-PSS and RSAES-OAEP
// parameters. The key items decode straight into the key object, so a
// decoded key is made, shared and freed like any other.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

namespace {

// Records whose life belongs to their own module: the codec neither
// allocates nor frees them field by field.
template <typename T, T *(*New)(), void (*Free)(T *)>
int owned_record_cb(int operation, ASN1_VALUE **pval) {
  if (operation == ASN1_OP_NEW_PRE) {
    *pval = reinterpret_cast<ASN1_VALUE *>(New());
    return *pval != nullptr ? 2 : 0;
  }
  if (operation == ASN1_OP_FREE_PRE) {
    Free(reinterpret_cast<T *>(*pval));
    *pval = nullptr;
    return 2;
  }
  return 1;
}

// The extra-prime record carries its product and Montgomery cache beside
// the three encoded numbers.
int rsa_prime_info_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  return owned_record_cb<RSA_PRIME_INFO, krvn_rsa_multip_info_new, krvn_rsa_multip_info_free>(operation, pval);
}

const ASN1_AUX kPrimeInfoAux = {nullptr, 0, 0, 0, rsa_prime_info_cb, 0, nullptr};

const ASN1_TEMPLATE kPrimeInfoFields[] = {
    KRVN_ASN1_TT(0, 0, RSA_PRIME_INFO, r, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA_PRIME_INFO, d, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA_PRIME_INFO, t, CBIGNUM),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(RSA_PRIME_INFO, RSA_PRIME_INFO, kPrimeInfoFields, &kPrimeInfoAux)

namespace {

// A version-1 key is only usable with the products of its extra primes;
// without extra primes there is nothing to multiply and the key is refused.
// Extra primes belong to version 1 alone, and no more of them than a key
// can hold are taken: the private operation sizes its work by that limit.
int rsa_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation != ASN1_OP_D2I_POST) return owned_record_cb<RSA, RSA_new, RSA_free>(operation, pval);
  RSA *rsa = reinterpret_cast<RSA *>(*pval);
  const int extra = sk_RSA_PRIME_INFO_num(rsa->prime_infos);
  if (rsa->version != 1) return extra <= 0 ? 1 : 0;
  if (extra > RSA_MAX_PRIME_NUM - 2) return 0;
  return krvn_rsa_multip_calc_product(rsa) == 1 ? 1 : 0;
}

const ASN1_AUX kRsaAux = {nullptr, 0, 0, 0, rsa_cb, 0, nullptr};

const ASN1_TEMPLATE kPrivateKeyFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EMBED, 0, RSA, version, INT32),
    KRVN_ASN1_TT(0, 0, RSA, n, BIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, e, BIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, d, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, p, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, q, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, dmp1, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, dmq1, CBIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, iqmp, CBIGNUM),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF | ASN1_TFLG_OPTIONAL, 0, RSA, prime_infos, RSA_PRIME_INFO),
};

const ASN1_TEMPLATE kPublicKeyFields[] = {
    KRVN_ASN1_TT(0, 0, RSA, n, BIGNUM),
    KRVN_ASN1_TT(0, 0, RSA, e, BIGNUM),
};

// The mask-generation digest is decoded beside the record and is the
// record's to free.
template <typename T>
int mask_hash_cb(int operation, ASN1_VALUE **pval, const ASN1_ITEM *, void *) {
  if (operation == ASN1_OP_FREE_PRE) {
    T *rec = reinterpret_cast<T *>(*pval);
    X509_ALGOR_free(rec->maskHash);
    rec->maskHash = nullptr;
  }
  return 1;
}

const ASN1_AUX kPssAux = {nullptr, 0, 0, 0, mask_hash_cb<RSA_PSS_PARAMS>, 0, nullptr};
const ASN1_AUX kOaepAux = {nullptr, 0, 0, 0, mask_hash_cb<RSA_OAEP_PARAMS>, 0, nullptr};

constexpr uint32_t kOptionalExplicit = ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL;

const ASN1_TEMPLATE kPssFields[] = {
    KRVN_ASN1_TT(kOptionalExplicit, 0, RSA_PSS_PARAMS, hashAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(kOptionalExplicit, 1, RSA_PSS_PARAMS, maskGenAlgorithm, X509_ALGOR),
    KRVN_ASN1_TT(kOptionalExplicit, 2, RSA_PSS_PARAMS, saltLength, ASN1_INTEGER),
    KRVN_ASN1_TT(kOptionalExplicit, 3, RSA_PSS_PARAMS, trailerField, ASN1_INTEGER),
};

const ASN1_TEMPLATE kOaepFields[] = {
    KRVN_ASN1_TT(kOptionalExplicit, 0, RSA_OAEP_PARAMS, hashFunc, X509_ALGOR),
    KRVN_ASN1_TT(kOptionalExplicit, 1, RSA_OAEP_PARAMS, maskGenFunc, X509_ALGOR),
    KRVN_ASN1_TT(kOptionalExplicit, 2, RSA_OAEP_PARAMS, pSourceFunc, X509_ALGOR),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(RSAPrivateKey, RSA, kPrivateKeyFields, &kRsaAux)
KRVN_ASN1_SEQUENCE_ITEM(RSAPublicKey, RSA, kPublicKeyFields, &kRsaAux)
KRVN_ITEM_CODEC_FUNCS(RSA, RSAPrivateKey)
KRVN_ITEM_CODEC_FUNCS(RSA, RSAPublicKey)

KRVN_ASN1_SEQUENCE_ITEM(RSA_PSS_PARAMS, RSA_PSS_PARAMS, kPssFields, &kPssAux)
KRVN_ITEM_FUNCS(RSA_PSS_PARAMS)
KRVN_ASN1_SEQUENCE_ITEM(RSA_OAEP_PARAMS, RSA_OAEP_PARAMS, kOaepFields, &kOaepAux)
KRVN_ITEM_FUNCS(RSA_OAEP_PARAMS)

extern "C" {

RSA *RSAPublicKey_dup(const RSA *rsa) { return static_cast<RSA *>(ASN1_item_dup(RSAPublicKey_it(), rsa)); }

RSA *RSAPrivateKey_dup(const RSA *rsa) { return static_cast<RSA *>(ASN1_item_dup(RSAPrivateKey_it(), rsa)); }

RSA_PSS_PARAMS *RSA_PSS_PARAMS_dup(const RSA_PSS_PARAMS *a) {
  return static_cast<RSA_PSS_PARAMS *>(ASN1_item_dup(RSA_PSS_PARAMS_it(), a));
}

}  // extern "C"

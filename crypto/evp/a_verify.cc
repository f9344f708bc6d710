// Verifying a signature over an object's DER encoding: the digest and
// key type come from the signature algorithm identifier, by an encode
// function and a digest, or by an item descriptor and a digest-verify
// context.
#include "crypto/evp/sign_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/owned.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

using krvn::SecretBytes;
using krvn::asn1sign::encode;
using OwnedMdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

constexpr int kNidRsassaPss = 912;

// A signature is whole bytes: a BIT STRING that leaves bits of its last
// byte unused cannot be one.
bool has_bits_left(const ASN1_BIT_STRING *signature) {
  return signature->type == V_ASN1_BIT_STRING && (signature->flags & 0x07u) != 0;
}

// A key that a type and no key manager make legacy.
bool is_legacy(const EVP_PKEY *pkey) { return pkey->type != EVP_PKEY_NONE && pkey->keymgmt == nullptr; }

// The key type and digest the signature algorithm names, with the
// verification started on ctx: 1 to go on verifying, 2 when the key method
// has verified already, or the function's result.
int start_verify(EVP_MD_CTX *ctx, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature, const ASN1_ITEM *it,
                 const void *data, EVP_PKEY *pkey) {
  constexpr const char *kFunc = "ASN1_item_verify_ctx";
  int mdnid = 0;
  int pknid = 0;
  KRVN_RAISE_FOR_RETURN_IF(OBJ_find_sigid_algs(OBJ_obj2nid(alg->algorithm), &mdnid, &pknid) == 0, kFunc,
                           ERR_LIB_ASN1, ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM, -1);
  if (mdnid == 0 && is_legacy(pkey)) {
    // No digest of its own: the key method knows how its algorithm
    // identifiers are read.
    const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pkey);
    KRVN_RAISE_FOR_RETURN_IF(ameth == nullptr || ameth->item_verify == nullptr, kFunc, ERR_LIB_ASN1,
                             ASN1_R_UNKNOWN_SIGNATURE_ALGORITHM, -1);
    const int ret = krvn_call(ameth->item_verify, ctx, it, data, alg, static_cast<const ASN1_STRING *>(signature),
                              pkey);
    if (ret <= 0) KRVN_RAISE_FOR(kFunc, ERR_LIB_ASN1, ERR_R_EVP_LIB);
    // 1: verified; 2: the context is set up, the usual path goes on.
    return ret <= 0 ? ret : ret == 1 ? 2 : 1;
  }
  if (mdnid == 0 && pknid == kNidRsassaPss) {
    // The digest, mask digest and salt length are the identifier's PSS
    // parameters, which start the verification themselves.
    const bool rsa = EVP_PKEY_is_a(pkey, "RSA") != 0 || EVP_PKEY_is_a(pkey, "RSA-PSS") != 0;
    KRVN_RAISE_FOR_RETURN_IF(!rsa, kFunc, ERR_LIB_ASN1, ASN1_R_WRONG_PUBLIC_KEY_TYPE, -1);
    KRVN_RAISE_FOR_RETURN_IF(krvn_rsa_pss_to_ctx(ctx, nullptr, alg, pkey) <= 0, kFunc, ERR_LIB_ASN1,
                             ERR_R_INTERNAL_ERROR, -1);
    return 1;
  }
  KRVN_RAISE_FOR_RETURN_IF(EVP_PKEY_is_a(pkey, OBJ_nid2sn(pknid)) == 0, kFunc, ERR_LIB_ASN1,
                           ASN1_R_WRONG_PUBLIC_KEY_TYPE, -1);
  const EVP_MD *type = nullptr;
  if (mdnid != 0) {
    type = EVP_get_digestbyname(OBJ_nid2sn(mdnid));
    if (type == nullptr) {
      ERR_new();
      ERR_set_debug(KRVN_FILE, __LINE__, kFunc);
      ERR_set_error(ERR_LIB_ASN1, ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM, "nid=0x%x", static_cast<unsigned>(mdnid));
      return -1;
    }
  }
  KRVN_RAISE_FOR_RETURN_IF(EVP_DigestVerifyInit(ctx, nullptr, type, nullptr, pkey) == 0, kFunc, ERR_LIB_ASN1,
                           ERR_R_EVP_LIB, 0);
  return 1;
}

}  // namespace

extern "C" {

int ASN1_verify(i2d_of_void *i2d, X509_ALGOR *a, ASN1_BIT_STRING *signature, char *data, EVP_PKEY *pkey) {
  OwnedMdCtx ctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_ASN1, ERR_R_EVP_LIB, -1);
  const EVP_MD *type = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(a->algorithm)));
  KRVN_RAISE_RETURN_IF(type == nullptr, ERR_LIB_ASN1, ASN1_R_UNKNOWN_MESSAGE_DIGEST_ALGORITHM, -1);
  KRVN_RAISE_RETURN_IF(has_bits_left(signature), ERR_LIB_ASN1, ASN1_R_INVALID_BIT_STRING_BITS_LEFT, -1);
  int digested = 0;
  {
    SecretBytes in;
    if (encode(i2d, data, &in, __func__) <= 0 || in.get() == nullptr) return -1;
    digested = EVP_DigestInit_ex(ctx.get(), type, nullptr) != 0 && EVP_DigestUpdate(ctx.get(), in.get(), in.size()) != 0;
  }
  KRVN_RAISE_RETURN_IF(!digested, ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
  KRVN_RAISE_RETURN_IF(EVP_VerifyFinal(ctx.get(), signature->data, static_cast<unsigned int>(signature->length),
                                       pkey) <= 0,
                       ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
  return 1;
}

int ASN1_item_verify_ctx(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature,
                         const void *data, EVP_MD_CTX *ctx) {
  EVP_PKEY_CTX *pctx = EVP_MD_CTX_get_pkey_ctx(ctx);
  EVP_PKEY *pkey = pctx != nullptr ? EVP_PKEY_CTX_get0_pkey(pctx) : nullptr;
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_ASN1, ERR_R_PASSED_NULL_PARAMETER, -1);
  KRVN_RAISE_RETURN_IF(has_bits_left(signature), ERR_LIB_ASN1, ASN1_R_INVALID_BIT_STRING_BITS_LEFT, -1);
  const int started = start_verify(ctx, alg, signature, it, data, pkey);
  if (started != 1) return started == 2 ? 1 : started;
  SecretBytes in;
  if (encode(it, data, &in, __func__) <= 0) return -1;
  KRVN_RAISE_RETURN_IF(in.get() == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, -1);
  const int ret = EVP_DigestVerify(ctx, signature->data, static_cast<size_t>(signature->length), in.get(), in.size());
  KRVN_RAISE_RETURN_IF(ret <= 0, ERR_LIB_ASN1, ERR_R_EVP_LIB, ret);
  return 1;
}

int ASN1_item_verify_ex(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature,
                        const void *data, const ASN1_OCTET_STRING *id, EVP_PKEY *pkey, KRVN_LIB_CTX *libctx,
                        const char *propq) {
  krvn::asn1sign::BoundMdCtx ctx(evp_md_ctx_new_ex(pkey, id, libctx, propq));
  if (!ctx) return -1;
  return ASN1_item_verify_ctx(it, alg, signature, data, ctx.get());
}

int ASN1_item_verify(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *signature,
                     const void *data, EVP_PKEY *pkey) {
  return ASN1_item_verify_ex(it, alg, signature, data, nullptr, pkey, nullptr, nullptr);
}

}  // extern "C"

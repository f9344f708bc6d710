// Signing an object's DER encoding: the signature algorithm identifiers
// are filled in and the signature becomes the BIT STRING, by an encode
// function and a digest, or by an item descriptor and a digest-sign
// context.
#include <utility>

#include "crypto/evp/sign_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/asn1_string.h"
#include "include/internal/err.h"
#include "include/internal/evp_md.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

using krvn::SecretBytes;
using krvn::asn1sign::encode;
using OwnedMdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using OwnedAlgor = krvn::Owned<X509_ALGOR, X509_ALGOR_free>;

constexpr int kNidDsaWithSha1 = 113;
constexpr int kNidSm2 = 1172;
// The largest signature AlgorithmIdentifier an operation is asked for.
constexpr size_t kMaxAlgorithmId = 128;
constexpr const char *kAlgorithmId = "algorithm-id";
// The function the helpers of the item form record their errors for.
constexpr const char *kSignCtx = "ASN1_item_sign_ctx";

// The identifier a digest names for its key-pair signature type: DSA with
// SHA-1 goes without parameter, every other with a NULL one.
bool set_legacy_algor(X509_ALGOR *a, const EVP_MD *type) {
  const int signid = EVP_MD_get_pkey_type(type);
  if (signid == kNidDsaWithSha1) {
    ASN1_TYPE_free(a->parameter);
    a->parameter = nullptr;
  } else if (a->parameter == nullptr || a->parameter->type != V_ASN1_NULL) {
    ASN1_TYPE_free(a->parameter);
    a->parameter = ASN1_TYPE_new();
    if (a->parameter == nullptr) return false;
    ASN1_TYPE_set(a->parameter, V_ASN1_NULL, nullptr);
  }
  ASN1_OBJECT_free(a->algorithm);
  a->algorithm = OBJ_nid2obj(signid);
  KRVN_RAISE_FOR_RETURN_IF(a->algorithm == nullptr, "ASN1_sign", ERR_LIB_ASN1, ASN1_R_UNKNOWN_OBJECT_TYPE, false);
  KRVN_RAISE_FOR_RETURN_IF(OBJ_length(a->algorithm) == 0, "ASN1_sign", ERR_LIB_ASN1,
                           ASN1_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD, false);
  return true;
}

// Decodes the identifier's DER into a, whose own object is left as it
// was when the DER does not decode: the decoder frees what it was given
// on failure, and a belongs to the caller's structure.
bool take_algor(X509_ALGOR *a, const unsigned char *der, size_t len) {
  const unsigned char *p = der;
  OwnedAlgor decoded(d2i_X509_ALGOR(nullptr, &p, static_cast<long>(len)));
  if (!decoded) return false;
  std::swap(a->algorithm, decoded->algorithm);
  std::swap(a->parameter, decoded->parameter);
  return true;
}

// A provider key: the operation itself names its signature algorithm.
bool provider_algors(EVP_PKEY_CTX *pctx, X509_ALGOR *algor1, X509_ALGOR *algor2) {
  KRVN_RAISE_FOR_RETURN_IF(pctx == nullptr || !krvn_pkey_op_is_sig(pctx->operation), kSignCtx, ERR_LIB_ASN1,
                           ASN1_R_CONTEXT_NOT_INITIALISED, false);
  unsigned char aid[kMaxAlgorithmId];
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(kAlgorithmId, aid, sizeof aid),
                         KRVN_PARAM_construct_end()};
  if (EVP_PKEY_CTX_get_params(pctx, params) <= 0) return false;
  // An operation that leaves the parameter alone has given no answer either.
  const size_t len = KRVN_PARAM_modified(&params[0]) != 0 ? params[0].return_size : 0;
  KRVN_RAISE_FOR_RETURN_IF(len == 0, kSignCtx, ERR_LIB_ASN1, ASN1_R_DIGEST_AND_KEY_TYPE_NOT_SUPPORTED, false);
  for (X509_ALGOR *a : {algor1, algor2})
    KRVN_RAISE_FOR_RETURN_IF(a != nullptr && (len > sizeof aid || !take_algor(a, aid, len)), kSignCtx,
                             ERR_LIB_ASN1, ERR_R_INTERNAL_ERROR, false);
  return true;
}

// A legacy key: the signature algorithm follows from the digest and the
// key type.
bool legacy_algors(EVP_PKEY *pkey, const EVP_MD *md, X509_ALGOR *algor1, X509_ALGOR *algor2) {
  KRVN_RAISE_FOR_RETURN_IF(md == nullptr, kSignCtx, ERR_LIB_ASN1, ASN1_R_CONTEXT_NOT_INITIALISED, false);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pkey);
  const int pkey_id = EVP_PKEY_get_id(pkey) == kNidSm2 ? kNidSm2 : ameth->pkey_id;
  int signid = 0;
  KRVN_RAISE_FOR_RETURN_IF(OBJ_find_sigid_by_algs(&signid, EVP_MD_get_type(md), pkey_id) == 0, kSignCtx,
                           ERR_LIB_ASN1, ASN1_R_DIGEST_AND_KEY_TYPE_NOT_SUPPORTED, false);
  const int paramtype = (ameth->pkey_flags & ASN1_PKEY_SIGPARAM_NULL) != 0 ? V_ASN1_NULL : V_ASN1_UNDEF;
  for (X509_ALGOR *a : {algor1, algor2})
    if (a != nullptr && X509_ALGOR_set0(a, OBJ_nid2obj(signid), paramtype, nullptr) == 0) return false;
  return true;
}

// The signature bytes become the BIT STRING's whole content.
int set_signature(ASN1_BIT_STRING *signature, unsigned char *sig, size_t len) {
  ASN1_STRING_set0(signature, sig, static_cast<int>(len));
  krvn_asn1_string_set_bits_left(signature, 0);
  return static_cast<int>(len);
}

}  // namespace

extern "C" {

int ASN1_sign(i2d_of_void *i2d, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature, char *data,
              EVP_PKEY *pkey, const EVP_MD *type) {
  OwnedMdCtx ctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
  for (X509_ALGOR *a : {algor1, algor2})
    if (a != nullptr && !set_legacy_algor(a, type)) return 0;
  SecretBytes in;
  const int inl = encode(i2d, data, &in, __func__);
  if (inl <= 0) return 0;
  const int outll = EVP_PKEY_get_size(pkey);
  if (outll <= 0) return 0;
  SecretBytes out(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(outll))), static_cast<size_t>(outll));
  if (in.get() == nullptr || out.get() == nullptr) return 0;
  unsigned int outl = 0;
  KRVN_RAISE_RETURN_IF(EVP_DigestInit_ex(ctx.get(), type, nullptr) == 0 ||
                           EVP_DigestUpdate(ctx.get(), in.get(), in.size()) == 0 ||
                           EVP_SignFinal(ctx.get(), out.get(), &outl, pkey) == 0,
                       ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
  return set_signature(signature, out.release(), outl);
}

int ASN1_item_sign_ctx(const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature,
                       const void *data, EVP_MD_CTX *ctx) {
  const EVP_MD *md = EVP_MD_CTX_get0_md(ctx);
  EVP_PKEY_CTX *pctx = EVP_MD_CTX_get_pkey_ctx(ctx);
  EVP_PKEY *pkey = pctx != nullptr ? EVP_PKEY_CTX_get0_pkey(pctx) : nullptr;
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_ASN1, ASN1_R_CONTEXT_NOT_INITIALISED, 0);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pkey);
  if (ameth == nullptr) {
    if (!provider_algors(pctx, algor1, algor2)) return 0;
  } else {
    // The key method's answer: 1 all done, 2 go on as usual, 3 the
    // identifiers are set and only the signing remains.
    int rv = 2;
    if (ameth->item_sign != nullptr) {
      rv = krvn_call(ameth->item_sign, ctx, it, data, algor1, algor2, static_cast<ASN1_STRING *>(signature));
      if (rv == 1) return signature->length;
      KRVN_RAISE_RETURN_IF(rv <= 0, ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
    }
    if (rv == 2 && !legacy_algors(pkey, md, algor1, algor2)) return 0;
  }
  SecretBytes in;
  if (encode(it, data, &in, __func__) <= 0) return 0;
  size_t outl = 0;
  KRVN_RAISE_RETURN_IF(EVP_DigestSign(ctx, nullptr, &outl, in.get(), in.size()) <= 0, ERR_LIB_ASN1, ERR_R_EVP_LIB,
                       0);
  SecretBytes out(outl != 0 ? static_cast<unsigned char *>(KRVN_malloc(outl)) : nullptr, outl);
  if (out.get() == nullptr) return 0;
  KRVN_RAISE_RETURN_IF(EVP_DigestSign(ctx, out.get(), &outl, in.get(), in.size()) <= 0, ERR_LIB_ASN1,
                       ERR_R_EVP_LIB, 0);
  return set_signature(signature, out.release(), outl);
}

int ASN1_item_sign_ex(const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature,
                      const void *data, const ASN1_OCTET_STRING *id, EVP_PKEY *pkey, const EVP_MD *md,
                      KRVN_LIB_CTX *libctx, const char *propq) {
  krvn::asn1sign::BoundMdCtx ctx(evp_md_ctx_new_ex(pkey, id, libctx, propq));
  KRVN_RAISE_RETURN_IF(!ctx, ERR_LIB_ASN1, ERR_R_EVP_LIB, 0);
  if (EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, pkey) == 0) return 0;
  return ASN1_item_sign_ctx(it, algor1, algor2, signature, data, ctx.get());
}

int ASN1_item_sign(const ASN1_ITEM *it, X509_ALGOR *algor1, X509_ALGOR *algor2, ASN1_BIT_STRING *signature,
                   const void *data, EVP_PKEY *pkey, const EVP_MD *md) {
  return ASN1_item_sign_ex(it, algor1, algor2, signature, data, nullptr, pkey, md, nullptr, nullptr);
}

}  // extern "C"

// Whether a basic response or a signed request can be believed: its signer
// found, its signature checked, the signer's chain verified for OCSP use,
// and for responses the signer's right to speak for the issuer of the
// certificates asked about (the issuer itself, a responder it delegated
// with OCSP-signing usage, or a root trusted for OCSP signing).
#include <cstring>

#include "crypto/ocsp/ocsp_local.h"
#include "include/internal/err.h"
#include "include/internal/ocsp.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

using krvn::ocsp::kKeyHashLength;

constexpr int kNidNoCheck = 369;
constexpr int kTrustOcspSigning = 180;
constexpr int kDigestNameSize = 50;

// Where a signer was found: the caller's list is trusted more than the
// message's own certificates under OCSP_TRUSTOTHER.
enum class Found { kNone, kCaller, kMessage };

X509 *find_signer_sk(KORVANE_STACK_OF(X509) *certs, const OCSP_RESPID *id) {
  if (id->type == V_OCSP_RESPID_NAME) return X509_find_by_subject(certs, id->value.byName);
  if (id->type != V_OCSP_RESPID_KEY) return nullptr;
  const ASN1_OCTET_STRING *want = id->value.byKey;
  if (want == nullptr || want->length != kKeyHashLength) return nullptr;
  for (int i = 0; i < sk_X509_num(certs); i++) {
    X509 *x = sk_X509_value(certs, i);
    if (x == nullptr) continue;
    unsigned char md[kKeyHashLength];
    if (krvn::ocsp::key_hash(x, krvn::ocsp::cert_libctx(x), krvn::ocsp::cert_propq(x), md) == 0) return nullptr;
    if (std::memcmp(md, want->data, kKeyHashLength) == 0) return x;
  }
  return nullptr;
}

Found find_signer(X509 **psigner, const OCSP_BASICRESP *bs, KORVANE_STACK_OF(X509) *certs, unsigned long flags) {
  const OCSP_RESPID *rid = &bs->tbsResponseData.responderId;
  *psigner = find_signer_sk(certs, rid);
  if (*psigner != nullptr) return Found::kCaller;
  if ((flags & OCSP_NOINTERN) == 0) {
    *psigner = find_signer_sk(bs->certs, rid);
    if (*psigner != nullptr) return Found::kMessage;
  }
  return Found::kNone;
}

// ocsp_verify: the signature over the DER of data (item it), in the signer
// certificate's library context.
int ocsp_verify(const ASN1_ITEM *it, const X509_ALGOR *alg, const ASN1_BIT_STRING *sig, const void *data,
                X509 *signer, unsigned long flags) {
  if ((flags & OCSP_NOSIGS) != 0) return 1;
  EVP_PKEY *key = X509_get0_public_key(signer);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_OCSP, OCSP_R_NO_SIGNER_KEY, -1);
  const int ret = ASN1_item_verify_ex(it, alg, sig, data, nullptr, key, krvn::ocsp::cert_libctx(signer),
                                      krvn::ocsp::cert_propq(signer));
  if (ret <= 0) ERR_raise(ERR_LIB_OCSP, OCSP_R_SIGNATURE_FAILURE);
  return ret;
}

void free_chain(KORVANE_STACK_OF(X509) *chain) { sk_X509_pop_free(chain, X509_free); }
void free_list(KORVANE_STACK_OF(X509) *list) { sk_X509_free(list); }

using Chain = krvn::Owned<KORVANE_STACK_OF(X509), free_chain>;
using List = krvn::Owned<KORVANE_STACK_OF(X509), free_list>;

// ocsp_verify_signer: the signer's chain for OCSP use. A responder that
// carries noCheck is never looked up in CRLs, as its issuer asks.
int ocsp_verify_signer(X509 *signer, bool response, X509_STORE *st, unsigned long flags,
                       KORVANE_STACK_OF(X509) *untrusted, Chain *chain) {
  krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free> ctx(X509_STORE_CTX_new());
  KRVN_RAISE_RETURN_IF(!ctx || X509_STORE_CTX_init(ctx.get(), st, signer, untrusted) == 0, ERR_LIB_OCSP,
                       ERR_R_X509_LIB, -1);
  X509_VERIFY_PARAM *vp = X509_STORE_CTX_get0_verify_param(ctx.get());
  if (vp == nullptr) return -1;
  if ((flags & OCSP_PARTIAL_CHAIN) != 0) X509_VERIFY_PARAM_set_flags(vp, X509_V_FLAG_PARTIAL_CHAIN);
  if (response && X509v3_find_ext_by_nid(X509_get0_extensions(signer), kNidNoCheck, -1) >= 0)
    X509_VERIFY_PARAM_clear_flags(vp, X509_V_FLAG_CRL_CHECK);
  X509_STORE_CTX_use_purpose(ctx.get(), X509_PURPOSE_OCSP_HELPER);
  X509_STORE_CTX_set_trust(ctx.get(), X509_TRUST_OCSP_REQUEST);
  const int ret = X509_verify_cert(ctx.get());
  if (ret <= 0) {
    ERR_raise_data(ERR_LIB_OCSP, OCSP_R_CERTIFICATE_VERIFY_ERROR, "Verify error: %s",
                   X509_verify_error_text(X509_STORE_CTX_error_code(ctx.get())));
    return ret;
  }
  if (chain != nullptr) chain->reset(X509_STORE_CTX_get1_built_chain(ctx.get()));
  return ret;
}

// ocsp_check_ids: 1 with *ret the one issuer every entry shares, or null
// when the entries use different hash algorithms and are matched one by
// one; 0 when two entries name different issuers by the same algorithm.
int ocsp_check_ids(const KORVANE_STACK_OF(OCSP_SINGLERESP) *sresp, const OCSP_CERTID **ret) {
  const int n = sk_OCSP_SINGLERESP_num(sresp);
  KRVN_RAISE_RETURN_IF(n <= 0, ERR_LIB_OCSP, OCSP_R_RESPONSE_CONTAINS_NO_REVOCATION_DATA, -1);
  const OCSP_CERTID *first = sk_OCSP_SINGLERESP_value(sresp, 0)->certId;
  *ret = nullptr;
  for (int i = 1; i < n; i++) {
    const OCSP_CERTID *tmp = sk_OCSP_SINGLERESP_value(sresp, i)->certId;
    if (OCSP_id_issuer_cmp(first, tmp) != 0)
      return OBJ_cmp(tmp->hashAlgorithm.algorithm, first->hashAlgorithm.algorithm) != 0 ? 1 : 0;
  }
  *ret = first;
  return 1;
}

// The digest an identifier names, fetched or else found among the built-in
// ones; owned is what a fetch returned. Null raises "unknown message
// digest" and leaves no error of the failed attempts.
const EVP_MD *identifier_digest(const OCSP_CERTID *cid, krvn::Owned<EVP_MD, EVP_MD_free> *owned) {
  char name[kDigestNameSize];
  OBJ_obj2txt(name, sizeof(name), cid->hashAlgorithm.algorithm, 0);
  ERR_set_mark();
  owned->reset(EVP_MD_fetch(nullptr, name, nullptr));
  const EVP_MD *md = owned->get() != nullptr ? owned->get() : EVP_get_digestbyname(name);
  if (md == nullptr) {
    ERR_pop_to_mark();
    KRVN_RAISE_RETURN(ERR_LIB_OCSP, OCSP_R_UNKNOWN_MESSAGE_DIGEST, nullptr);
  }
  ERR_clear_last_mark();
  return md;
}

int ocsp_match_issuerid(const X509 *cert, const OCSP_CERTID *cid, const KORVANE_STACK_OF(OCSP_SINGLERESP) *sresp) {
  if (cid == nullptr) {
    for (int i = 0; i < sk_OCSP_SINGLERESP_num(sresp); i++) {
      const int ret = ocsp_match_issuerid(cert, sk_OCSP_SINGLERESP_value(sresp, i)->certId, nullptr);
      if (ret <= 0) return ret;
    }
    return 1;
  }
  krvn::Owned<EVP_MD, EVP_MD_free> fetched;
  const EVP_MD *dgst = identifier_digest(cid, &fetched);
  if (dgst == nullptr) return -1;
  const int mdlen = EVP_MD_get_size(dgst);
  KRVN_RAISE_RETURN_IF(mdlen <= 0, ERR_LIB_OCSP, OCSP_R_DIGEST_SIZE_ERR, -1);
  if (cid->issuerNameHash.length != mdlen || cid->issuerKeyHash.length != mdlen) return 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (X509_NAME_digest(X509_get0_subject_name(cert), dgst, md, &len) == 0) return -1;
  if (std::memcmp(md, cid->issuerNameHash.data, static_cast<size_t>(mdlen)) != 0) return 0;
  KRVN_RAISE_RETURN_IF(X509_pubkey_digest(cert, dgst, md, &len) == 0, ERR_LIB_OCSP, OCSP_R_DIGEST_ERR, -1);
  return std::memcmp(md, cid->issuerKeyHash.data, static_cast<size_t>(mdlen)) == 0 ? 1 : 0;
}

bool ocsp_check_delegated(X509 *x) {
  return (X509_cached_extension_flags(x) & EXFLAG_XKUSAGE) != 0 && (X509_get_extended_key_usage(x) & XKU_OCSP_SIGN) != 0;
}

// ocsp_check_issuer: 1 the signer may answer for these certificates, a
// negative value an error, 0 that only explicit trust of the root can
// still accept it.
int ocsp_check_issuer(const OCSP_BASICRESP *bs, KORVANE_STACK_OF(X509) *chain) {
  const KORVANE_STACK_OF(OCSP_SINGLERESP) *sresp = bs->tbsResponseData.responses;
  KRVN_RAISE_RETURN_IF(sk_X509_num(chain) <= 0, ERR_LIB_OCSP, OCSP_R_NO_CERTIFICATES_IN_CHAIN, -1);
  const OCSP_CERTID *ref = nullptr;
  const int ids = ocsp_check_ids(sresp, &ref);
  if (ids <= 0) return ids;
  X509 *signer = sk_X509_value(chain, 0);
  if (sk_X509_num(chain) > 1) {
    const int ret = ocsp_match_issuerid(sk_X509_value(chain, 1), ref, sresp);
    if (ret < 0) return ret;
    if (ret > 0) {
      if (ocsp_check_delegated(signer)) return 1;
      KRVN_RAISE_RETURN(ERR_LIB_OCSP, OCSP_R_MISSING_OCSPSIGNING_USAGE, 0);
    }
  }
  return ocsp_match_issuerid(signer, ref, sresp);
}

int explicit_trust(KORVANE_STACK_OF(X509) *chain, unsigned long flags) {
  if ((flags & OCSP_NOEXPLICIT) != 0) return 0;
  X509 *root = sk_X509_value(chain, sk_X509_num(chain) - 1);
  KRVN_RAISE_RETURN_IF(root == nullptr || X509_check_trust(root, kTrustOcspSigning, 0) != X509_TRUST_TRUSTED,
                       ERR_LIB_OCSP, OCSP_R_ROOT_CA_NOT_TRUSTED, 0);
  return 1;
}

// The response's certificates, then the caller's, without references.
KORVANE_STACK_OF(X509) *untrusted_list(const OCSP_BASICRESP *bs, KORVANE_STACK_OF(X509) *certs) {
  List list(bs->certs != nullptr ? sk_X509_dup(bs->certs) : sk_X509_new_null());
  if (!list) return nullptr;
  for (int i = 0; i < sk_X509_num(certs); i++)
    if (sk_X509_push(list.get(), sk_X509_value(certs, i)) == 0) return nullptr;
  return list.release();
}

}  // namespace

extern "C" {

int OCSP_resp_get0_signer(OCSP_BASICRESP *bs, X509 **signer, KORVANE_STACK_OF(X509) *extra_certs) {
  return find_signer(signer, bs, extra_certs, 0) != Found::kNone ? 1 : 0;
}

int OCSP_basic_verify(OCSP_BASICRESP *bs, KORVANE_STACK_OF(X509) *certs, X509_STORE *st, unsigned long flags) {
  X509 *signer = nullptr;
  const Found found = find_signer(&signer, bs, certs, flags);
  KRVN_RAISE_RETURN_IF(found == Found::kNone, ERR_LIB_OCSP, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND, 0);
  if (found == Found::kCaller && (flags & OCSP_TRUSTOTHER) != 0) flags |= OCSP_NOVERIFY;
  int ret = ocsp_verify(OCSP_RESPDATA_it(), &bs->signatureAlgorithm, bs->signature, &bs->tbsResponseData, signer,
                        flags);
  if (ret <= 0 || (flags & OCSP_NOVERIFY) != 0) return ret;
  List untrusted;
  if ((flags & OCSP_NOCHAIN) == 0) {
    untrusted.reset(untrusted_list(bs, certs));
    if (!untrusted) return -1;
  }
  Chain chain;
  ret = ocsp_verify_signer(signer, true, st, flags, untrusted.get(), &chain);
  if (ret <= 0) return ret;
  if ((flags & OCSP_NOCHECKS) != 0) return 1;
  ret = ocsp_check_issuer(bs, chain.get());
  if (ret != 0) return ret;
  return explicit_trust(chain.get(), flags);
}

int OCSP_request_verify(OCSP_REQUEST *req, KORVANE_STACK_OF(X509) *certs, X509_STORE *store, unsigned long flags) {
  OCSP_SIGNATURE *sig = req->optionalSignature;
  KRVN_RAISE_RETURN_IF(sig == nullptr, ERR_LIB_OCSP, OCSP_R_REQUEST_NOT_SIGNED, 0);
  const GENERAL_NAME *gen = req->tbsRequest.requestorName;
  KRVN_RAISE_RETURN_IF(gen == nullptr || gen->type != GEN_DIRNAME, ERR_LIB_OCSP,
                       OCSP_R_UNSUPPORTED_REQUESTORNAME_TYPE, 0);
  const X509_NAME *nm = gen->d.directoryName;
  X509 *signer = (flags & OCSP_NOINTERN) == 0 ? X509_find_by_subject(sig->certs, nm) : nullptr;
  if (signer == nullptr) {
    signer = X509_find_by_subject(certs, nm);
    if (signer != nullptr && (flags & OCSP_TRUSTOTHER) != 0) flags |= OCSP_NOVERIFY;
  }
  KRVN_RAISE_RETURN_IF(signer == nullptr, ERR_LIB_OCSP, OCSP_R_SIGNER_CERTIFICATE_NOT_FOUND, 0);
  if (ocsp_verify(OCSP_REQINFO_it(), &sig->signatureAlgorithm, sig->signature, &req->tbsRequest, signer, flags) <= 0)
    return 0;
  if ((flags & OCSP_NOVERIFY) != 0) return 1;
  KORVANE_STACK_OF(X509) *untrusted = (flags & OCSP_NOCHAIN) == 0 ? sig->certs : nullptr;
  return ocsp_verify_signer(signer, false, store, flags, untrusted, nullptr) > 0 ? 1 : 0;
}

}  // extern "C"

// Signing and verifying certificates and signed public keys over their
// bodies, the digests of certificates, names and keys, and fetching a
// certificate over HTTP.
#include <cstring>

#include "include/internal/asn1_digest.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/http.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_acert.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509err.h"

namespace {

constexpr int kNidRsassaPss = 912;
constexpr int kNidEd25519 = 1087;
constexpr int kNidEd448 = 1088;
constexpr int kHttpBufferSize = 1024;
constexpr size_t kMaxCertResponse = 102400;
constexpr size_t kMaxCrlResponse = 33554432;  // 32 MiB: lists of large issuers run long
// What an extendable-output digest gives for a certificate: 512 bits, the
// length SHAKE256 is paired with for Ed448.
constexpr size_t kXofOutput = 64;
static_assert(kXofOutput <= EVP_MAX_MD_SIZE);

using MdOwner = krvn::Owned<EVP_MD, EVP_MD_free>;
using PssOwner = krvn::Owned<RSA_PSS_PARAMS, RSA_PSS_PARAMS_free>;
using MdCtxOwner = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

// The body is encoded afresh from its fields, never from the bytes it was
// read from, so the signature covers what the fields now hold.
int prepare_for_signing(X509 *x) {
  if (X509_count_exts(x) > 0 && X509_set_version(x, 2) == 0) return 0;
  x->cert_info.enc.modified = 1;
  return 1;
}

// The digest an RSASSA-PSS signature names in its parameters.
EVP_MD *pss_digest(const X509 *x) {
  PssOwner pss(krvn_rsa_pss_decode(&x->sig_alg));
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int saltlen = 0;
  int trailer = 0;
  KRVN_RAISE_FOR_RETURN_IF(!pss ||
                               krvn_rsa_pss_get_param_unverified(pss.get(), &md, &mgf1md, &saltlen, &trailer) == 0 ||
                               md == nullptr,
                           "X509_digest_sig", ERR_LIB_X509, X509_R_UNSUPPORTED_ALGORITHM, nullptr);
  return EVP_MD_fetch(x->libctx, EVP_MD_get0_name(md), x->propq);
}

// The digest the certificate's signature algorithm chooses; *fallback set
// when the algorithm names none and a stand-in is taken.
EVP_MD *signature_digest(const X509 *x, int *fallback) {
  int mdnid = NID_undef;
  int pknid = NID_undef;
  KRVN_RAISE_FOR_RETURN_IF(OBJ_find_sigid_algs(X509_get_signature_nid(x), &mdnid, &pknid) == 0, "X509_digest_sig",
                           ERR_LIB_X509, X509_R_UNKNOWN_SIGID_ALGS, nullptr);
  if (mdnid != NID_undef) {
    const char *name = OBJ_nid2sn(mdnid);
    ERR_set_mark();
    EVP_MD *md = EVP_MD_fetch(x->libctx, name, x->propq);
    if (md == nullptr) md = const_cast<EVP_MD *>(EVP_get_digestbyname(name));
    if (md != nullptr) {
      ERR_pop_to_mark();
      return md;
    }
    ERR_clear_last_mark();
    KRVN_RAISE_FOR("X509_digest_sig", ERR_LIB_X509, X509_R_UNSUPPORTED_ALGORITHM);
    return nullptr;
  }
  if (pknid == kNidRsassaPss) return pss_digest(x);
  KRVN_RAISE_FOR_RETURN_IF(pknid == NID_undef, "X509_digest_sig", ERR_LIB_X509, X509_R_UNSUPPORTED_ALGORITHM, nullptr);
  const char *name = pknid == kNidEd25519 ? "SHA512" : pknid == kNidEd448 ? "SHAKE256" : "SHA256";
  EVP_MD *md = EVP_MD_fetch(x->libctx, name, x->propq);
  if (md != nullptr) *fallback = 1;
  return md;
}

// The certificate's digest by md: a fixed-size digest as a fingerprint is
// made, an extendable-output one (which has no size of its own) with
// kXofOutput bytes of output.
int digest_cert(const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len) {
  if ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) == 0 || EVP_MD_get_size(md) > 0)
    return X509_fingerprint(x, md, out, len);
  unsigned char *der = nullptr;
  const int n = i2d_X509(x, &der);
  krvn::OwnedBytes<> own(der);
  MdCtxOwner ctx(EVP_MD_CTX_new());
  if (n <= 0 || !ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) == 0 ||
      EVP_DigestUpdate(ctx.get(), der, static_cast<size_t>(n)) == 0 ||
      EVP_DigestFinalXOF(ctx.get(), out, kXofOutput) == 0)
    return 0;
  *len = static_cast<unsigned int>(kXofOutput);
  return 1;
}

}  // namespace

extern "C" {

int X509_sign(X509 *x, EVP_PKEY *pkey, const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (prepare_for_signing(x) == 0) return 0;
  return ASN1_item_sign_ex(X509_CINF_it(), &x->cert_info.signature, &x->sig_alg, &x->signature, &x->cert_info,
                           nullptr, pkey, md, x->libctx, x->propq);
}

int X509_sign_ctx(X509 *x, EVP_MD_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (prepare_for_signing(x) == 0) return 0;
  return ASN1_item_sign_ctx(X509_CINF_it(), &x->cert_info.signature, &x->sig_alg, &x->signature, &x->cert_info,
                            ctx);
}

int X509_verify(X509 *x, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, -1);
  // The outer identifier is not covered by the signature: one that differs
  // from the signed one would let the two tell different stories.
  if (X509_ALGOR_cmp(&x->sig_alg, &x->cert_info.signature) != 0) return 0;
  return ASN1_item_verify_ex(X509_CINF_it(), &x->sig_alg, &x->signature, &x->cert_info, x->distinguishing_id, pkey,
                             x->libctx, x->propq);
}

int NETSCAPE_SPKI_sign(NETSCAPE_SPKI *x, EVP_PKEY *pkey, const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  return ASN1_item_sign_ex(NETSCAPE_SPKAC_it(), &x->sig_algor, nullptr, x->signature, x->spkac, nullptr, pkey, md,
                           nullptr, nullptr);
}

int NETSCAPE_SPKI_verify(NETSCAPE_SPKI *x, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, -1);
  return ASN1_item_verify_ex(NETSCAPE_SPKAC_it(), &x->sig_algor, x->signature, x->spkac, nullptr, pkey, nullptr,
                             nullptr);
}

int X509_fingerprint(const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len) {
  KRVN_RAISE_RETURN_IF(x == nullptr || md == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (EVP_MD_is_a(md, "SHA1") != 0 && (x->ex_flags & EXFLAG_SET) != 0 &&
      (x->ex_flags & EXFLAG_NO_FINGERPRINT) == 0) {
    memcpy(out, x->sha1_hash, sizeof x->sha1_hash);
    if (len != nullptr) *len = sizeof x->sha1_hash;
    return 1;
  }
  return krvn_asn1_item_digest_ex(X509_it(), md, const_cast<X509 *>(x), out, len, x->libctx, x->propq);
}

int X509_NAME_digest(const X509_NAME *name, const EVP_MD *md, unsigned char *out, unsigned int *len) {
  return ASN1_item_digest(X509_NAME_it(), md, const_cast<X509_NAME *>(name), out, len);
}

int PKCS7_ISSUER_AND_SERIAL_digest(PKCS7_ISSUER_AND_SERIAL *data, const EVP_MD *md, unsigned char *out,
                                   unsigned int *len) {
  return ASN1_item_digest(PKCS7_ISSUER_AND_SERIAL_it(), md, data, out, len);
}

int X509_ACERT_sign(X509_ACERT *ac, EVP_PKEY *pkey, const EVP_MD *md) {
  KRVN_RAISE_RETURN_IF(ac == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  return ASN1_item_sign_ex(X509_ACERT_INFO_it(), &ac->acinfo->signature, &ac->sig_alg, &ac->signature, ac->acinfo,
                           nullptr, pkey, md, nullptr, nullptr);
}

int X509_ACERT_sign_ctx(X509_ACERT *ac, EVP_MD_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ac == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, 0);
  return ASN1_item_sign_ctx(X509_ACERT_INFO_it(), &ac->acinfo->signature, &ac->sig_alg, &ac->signature, ac->acinfo,
                            ctx);
}

int X509_ACERT_verify(X509_ACERT *ac, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(ac == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, -1);
  // As for certificates: an outer identifier the signature does not cover
  // must name the signed one.
  if (X509_ALGOR_cmp(&ac->sig_alg, &ac->acinfo->signature) != 0) return 0;
  return ASN1_item_verify_ex(X509_ACERT_INFO_it(), &ac->sig_alg, &ac->signature, ac->acinfo, nullptr, pkey, nullptr,
                             nullptr);
}

int X509_pubkey_digest(const X509 *x, const EVP_MD *md, unsigned char *out, unsigned int *len) {
  const ASN1_BIT_STRING *key = x != nullptr ? X509_get0_pubkey_bits(x) : nullptr;
  if (key == nullptr) return 0;
  return EVP_Digest(ASN1_STRING_get0_data(key), static_cast<size_t>(ASN1_STRING_length(key)), out, len, md,
                    nullptr);
}

ASN1_OCTET_STRING *X509_digest_sig(const X509 *x, EVP_MD **md_used, int *is_fallback) {
  if (md_used != nullptr) *md_used = nullptr;
  int fallback = 0;
  if (is_fallback != nullptr) *is_fallback = 0;
  KRVN_RAISE_RETURN_IF(x == nullptr, ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  MdOwner md(signature_digest(x, &fallback));
  if (!md) return nullptr;
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (digest_cert(x, md.get(), hash, &len) == 0) return nullptr;
  krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> str(ASN1_OCTET_STRING_new());
  if (!str || ASN1_OCTET_STRING_set(str.get(), hash, static_cast<int>(len)) == 0) return nullptr;
  if (is_fallback != nullptr) *is_fallback = fallback;
  if (md_used != nullptr) *md_used = md.release();
  return str.release();
}

X509 *X509_load_http(const char *url, BIO *bio, BIO *rbio, int timeout) {
  BIO *mem = KRVN_HTTP_get(url, nullptr, nullptr, bio, rbio, nullptr, nullptr, kHttpBufferSize, nullptr, nullptr, 1,
                           kMaxCertResponse, timeout);
  if (mem == nullptr) return nullptr;
  X509 *x = static_cast<X509 *>(ASN1_item_d2i_bio(X509_it(), mem, nullptr));
  BIO_free(mem);
  return x;
}

X509_CRL *X509_CRL_load_http(const char *url, BIO *bio, BIO *rbio, int timeout) {
  BIO *mem = KRVN_HTTP_get(url, nullptr, nullptr, bio, rbio, nullptr, nullptr, kHttpBufferSize, nullptr, nullptr, 1,
                           kMaxCrlResponse, timeout);
  if (mem == nullptr) return nullptr;
  X509_CRL *crl = static_cast<X509_CRL *>(ASN1_item_d2i_bio(X509_CRL_it(), mem, nullptr));
  BIO_free(mem);
  return crl;
}

}  // extern "C"

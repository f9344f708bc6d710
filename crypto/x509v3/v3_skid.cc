// Octet strings as colon-separated hexadecimal, the subject key
// identifier and the SHA-1 key identifier of a public key.
#include <cstring>

#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_ctx_subject.h"
#include "crypto/x509v3/v3_skid.h"
#include "include/internal/x509_pubkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

// Converts octet strings to and from hexadecimal text and derives key identifiers from public
// keys. The subject key identifier accepts two keywords besides hexadecimal: "none" gives an empty
// string, and "hash" runs krvn_x509_pubkey_hash over the key that the context supplies. Other text
// falls through to s2i_ASN1_OCTET_STRING, which the audit identity uses directly. Strings and
// objects returned here are new and belong to the caller.
extern "C" char *i2s_ASN1_OCTET_STRING(const X509V3_EXT_METHOD *method,
                                       const ASN1_OCTET_STRING *oct) {
  (void)method;
  return KORVANE_buf2hexstr(ASN1_STRING_get0_data(oct), ASN1_STRING_length(oct));
}

extern "C" ASN1_OCTET_STRING *s2i_ASN1_OCTET_STRING(const X509V3_EXT_METHOD *method,
                                                    X509V3_CTX *ctx, const char *str) {
  (void)method;
  (void)ctx;
  ASN1_OCTET_STRING *oct = ASN1_OCTET_STRING_new();
  if (oct == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  long length = 0;
  unsigned char *bytes = KORVANE_hexstr2buf(str, &length);
  // No error is raised here, unlike the allocation failure above; only the empty object needs to
  // be freed.
  if (bytes == nullptr) {
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  // The string takes over the buffer without copying it, so bytes must not be freed after this.
  ASN1_STRING_set0(oct, bytes, static_cast<int>(length));
  return oct;
}

ASN1_OCTET_STRING *krvn_x509_pubkey_hash(X509_PUBKEY *pubkey) {
  if (pubkey == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_PUBLIC_KEY);
    return nullptr;
  }
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  const unsigned char *pk = nullptr;
  int pklen = 0;
  // pk points into pubkey and is not a copy, so the record has to outlive the digest call.
  if (!krvn_x509_pubkey_context(&libctx, &propq, pubkey) ||
      !X509_PUBKEY_get0_parts(nullptr, &pk, &pklen, nullptr, pubkey))
    return nullptr;
  // The fetch can fail even for a sound key, when no provider offers SHA-1 under the property
  // query.
  EVP_MD *md = EVP_MD_fetch(libctx, "SHA1", propq);
  if (md == nullptr) return nullptr;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int dlen = 0;
  const int ok = EVP_Digest(pk, static_cast<size_t>(pklen), digest, &dlen, md, nullptr);
  // The digest method is released before the result is looked at, so both outcomes free it.
  EVP_MD_free(md);
  if (!ok) return nullptr;
  ASN1_OCTET_STRING *oct = ASN1_OCTET_STRING_new();
  if (oct == nullptr) return nullptr;
  if (!ASN1_OCTET_STRING_set(oct, digest, static_cast<int>(dlen))) {
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  return oct;
}

namespace {

constexpr int kNidSubjectKeyIdentifier = 82;
constexpr int kNidAuditIdentity = 287;

ASN1_OCTET_STRING *s2i_skey_id(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str) {
  // Both keywords are matched exactly, so "Hash" is read as hexadecimal text instead.
  if (std::strcmp(str, "none") == 0) return ASN1_OCTET_STRING_new();
  if (std::strcmp(str, "hash") != 0) return s2i_ASN1_OCTET_STRING(method, ctx, str);
  // A test context need not hold a key, so an empty identifier stands in for the hash. This has to
  // come before the subject check, which would otherwise refuse such a context.
  if (ctx != nullptr && (ctx->flags & X509V3_CTX_TEST) != 0) return ASN1_OCTET_STRING_new();
  if (ctx == nullptr || (ctx->subject_cert == nullptr && ctx->subject_req == nullptr)) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_NO_SUBJECT_DETAILS);
    return nullptr;
  }
  // The context may still yield no key; krvn_x509_pubkey_hash reports a null one itself.
  return krvn_x509_pubkey_hash(krvn_v3_ctx_subject_key(ctx));
}

char *i2s_octets(const X509V3_EXT_METHOD *method, void *value) {
  return i2s_ASN1_OCTET_STRING(method, static_cast<const ASN1_OCTET_STRING *>(value));
}

void *s2i_skid(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str) {
  return s2i_skey_id(method, ctx, str);
}

void *s2i_octets(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, const char *str) {
  return s2i_ASN1_OCTET_STRING(method, ctx, str);
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_skey_id = {
    kNidSubjectKeyIdentifier, 0, ASN1_OCTET_STRING_it, nullptr, nullptr, nullptr, nullptr,
    i2s_octets, s2i_skid, nullptr, nullptr, nullptr, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_audit_identity = {
    kNidAuditIdentity, 0, ASN1_OCTET_STRING_it, nullptr, nullptr, nullptr, nullptr,
    i2s_octets, s2i_octets, nullptr, nullptr, nullptr, nullptr, nullptr};

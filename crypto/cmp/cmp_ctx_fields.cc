// The named fields of the transaction context: what each setter copies or
// takes, the checks of certificates and of the one source of subject
// alternative names, the key a request certifies, and the own chain.
#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/x509_purpose.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

// Reported as part of the context.
#undef KRVN_FILE
#define KRVN_FILE "crypto/cmp/cmp_ctx"

namespace {

constexpr int kNidSubjectAltName = 85;
// Each certificate added gains a reference held by the list, and one already in the list is
// skipped: adding A, B, A to an empty list gives A, B.
constexpr int kAddOnce = X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP;

using Certs = KORVANE_STACK_OF(X509);

char *text_dup(const char *text) { return KRVN_strdup(text); }
void text_free(char *text) { KRVN_free(text); }

// *field becomes a copy of value (or null); the old value goes only once
// the copy is made.
template <class T, class Source>
int set1_copy(T **field, const Source *value, T *(*dup)(const Source *), void (*release)(T *)) {
  T *copy = nullptr;
  // A null value skips the copy and so clears the field with success; a failed copy returns 0 with
  // the field untouched.
  if (value != nullptr && (copy = dup(value)) == nullptr) return 0;
  release(*field);
  *field = copy;
  return 1;
}

// A certificate is taken only once its extensions read.
int set1_cert(X509 **field, X509 *cert, const char *func) {
  if (cert != nullptr) {
    KRVN_RAISE_FOR_RETURN_IF(krvn_x509v3_cache_extensions(cert) == 0, func, ERR_LIB_CMP,
                             CMP_R_POTENTIALLY_INVALID_CERTIFICATE, 0);
    // The new reference comes before the old one is dropped, so setting the certificate already
    // held does not free it in between.
    if (X509_add_ref(cert) == 0) return 0;
  }
  X509_free(*field);
  *field = cert;
  return 1;
}

void free_certs(Certs *certs) { sk_X509_pop_free(certs, X509_free); }

// The caller's list, with a reference of its own on each certificate.
Certs *certs_with_refs(const Certs *certs) {
  return certs != nullptr ? X509_chain_dup_with_refs(const_cast<Certs *>(certs)) : nullptr;
}

// These lists start again empty, so a failed copy leaves nothing of an
// earlier response (or of the last message's extra certificates) behind.
int set1_received(Certs **field, Certs *certs) {
  free_certs(*field);
  *field = nullptr;
  if (certs == nullptr) return 1;
  *field = certs_with_refs(certs);
  return *field != nullptr ? 1 : 0;
}

bool adds_once(Certs **list, Certs *certs) {
  // The list is created on demand and stays in *list even when the adding fails, so the caller has
  // to deal with it: KRVN_CMP_CTX_set1_untrusted frees it, KRVN_CMP_CTX_build_cert_chain leaves it
  // in the context.
  if (*list == nullptr && (*list = sk_X509_new_null()) == nullptr) return false;
  return X509_add_certs(*list, certs, kAddOnce) != 0;
}

// The result is an index, so 0 is a hit on the first extension and a negative value means there is
// none.
bool has_san(const X509_EXTENSIONS *exts) { return X509v3_find_ext_by_nid(exts, kNidSubjectAltName, -1) >= 0; }

// The key returned belongs to the certificate; a caller that keeps it longer needs a reference of
// its own.
EVP_PKEY *cert_key(const X509 *cert) { return X509_PUBKEY_get0(X509_get0_public_key_info(cert)); }

}  // namespace

// A null context is refused by every accessor with the same record.
#define CTX_CHECK(ctx, value) KRVN_RAISE_RETURN_IF((ctx) == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, value)

// The pointer is handed out as stored, without a new reference, so it holds until the field is
// next replaced or the context is freed. For the integers, none is -1, which is also what a new
// context has in status and failInfoCode.
#define CTX_GET(type, name, field, none)           \
  type KRVN_CMP_CTX_##name(const KRVN_CMP_CTX *ctx) { \
    CTX_CHECK(ctx, none);                          \
    return ctx->field;                             \
  }

// The value is stored as given, with no range check. A callback argument stays the caller's to
// release, since KRVN_CMP_CTX_free does not touch it.
#define CTX_SET(prefix, name, type, field)           \
  int prefix##_##name(KRVN_CMP_CTX *ctx, type value) { \
    CTX_CHECK(ctx, 0);                               \
    ctx->field = value;                              \
    return 1;                                        \
  }

#define CTX_SET1_COPY(prefix, field, type, dup, release)             \
  int prefix##_set1_##field(KRVN_CMP_CTX *ctx, const type *value) {   \
    CTX_CHECK(ctx, 0);                                               \
    return set1_copy(&ctx->field, value, dup, release);              \
  }

// KRVN_CMP_CTX_reinit relies on null being accepted as a value here, as that is how it clears the
// nonces and the transaction ID.
#define CTX_SET1_OCTETS(prefix, field)                                            \
  int prefix##_set1_##field(KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *value) {   \
    CTX_CHECK(ctx, 0);                                                            \
    return krvn_cmp_asn1_octet_string_set1(&ctx->field, value);                   \
  }

// __func__ expands inside the generated function, so the error record of set1_cert carries the
// name of the setter that was called, not that of the helper.
#define CTX_SET1_CERT(prefix, field)                    \
  int prefix##_set1_##field(KRVN_CMP_CTX *ctx, X509 *cert) { \
    CTX_CHECK(ctx, 0);                                  \
    return set1_cert(&ctx->field, cert, __func__);                \
  }

#define CTX_SET1_RECEIVED(prefix, field)                     \
  int prefix##_set1_##field(KRVN_CMP_CTX *ctx, Certs *certs) { \
    CTX_CHECK(ctx, 0);                                       \
    return set1_received(&ctx->field, certs);                \
  }

// The caller gets a list and references of its own and must free both. Null can mean an empty
// field as well as a failed copy.
#define CTX_GET1_CERTS(field)                                  \
  Certs *KRVN_CMP_CTX_get1_##field(const KRVN_CMP_CTX *ctx) {  \
    CTX_CHECK(ctx, nullptr);                                   \
    return certs_with_refs(ctx->field);                        \
  }

#define CTX_PUSH0_ITAV(field)                                               \
  int KRVN_CMP_CTX_push0_##field(KRVN_CMP_CTX *ctx, KRVN_CMP_ITAV *itav) {   \
    CTX_CHECK(ctx, 0);                                                      \
    return KRVN_CMP_ITAV_push0_stack_item(&ctx->field##s, itav);            \
  }

extern "C" {

// ---- getters ----

CTX_GET(KRVN_LIB_CTX *, get0_libctx, libctx, nullptr)
CTX_GET(const char *, get0_propq, propq, nullptr)
CTX_GET(X509_STORE *, get0_trustedStore, trustedStore, nullptr)
CTX_GET(Certs *, get0_untrusted, untrusted, nullptr)
CTX_GET(X509 *, get0_validatedSrvCert, validatedSrvCert, nullptr)
CTX_GET(X509 *, get0_newCert, newCert, nullptr)
CTX_GET(int, get_status, status, -1)
CTX_GET(KRVN_CMP_PKIFREETEXT *, get0_statusString, statusString, nullptr)
CTX_GET(int, get_failInfoCode, failInfoCode, -1)
CTX_GET(KORVANE_STACK_OF(KRVN_CMP_ITAV) *, get0_geninfo_ITAVs, geninfo_ITAVs, nullptr)
CTX_GET(void *, get_certConf_cb_arg, certConf_cb_arg, nullptr)
CTX_GET(void *, get_http_cb_arg, http_cb_arg, nullptr)
CTX_GET(void *, get_transfer_cb_arg, transfer_cb_arg, nullptr)
CTX_GET1_CERTS(newChain)
CTX_GET1_CERTS(caPubs)
CTX_GET1_CERTS(extraCertsIn)

// ---- plain values and callbacks ----

CTX_SET(KRVN_CMP_CTX, set_log_cb, KRVN_CMP_log_cb_t, log_cb)
CTX_SET(KRVN_CMP_CTX, set_certConf_cb, KRVN_CMP_certConf_cb_t, certConf_cb)
CTX_SET(KRVN_CMP_CTX, set_certConf_cb_arg, void *, certConf_cb_arg)
CTX_SET(KRVN_CMP_CTX, set_http_cb, KRVN_HTTP_bio_cb_t, http_cb)
CTX_SET(KRVN_CMP_CTX, set_http_cb_arg, void *, http_cb_arg)
CTX_SET(KRVN_CMP_CTX, set_transfer_cb, KRVN_CMP_transfer_cb_t, transfer_cb)
CTX_SET(KRVN_CMP_CTX, set_transfer_cb_arg, void *, transfer_cb_arg)
CTX_SET(KRVN_CMP_CTX, set_serverPort, int, serverPort)
CTX_SET(krvn_cmp_ctx, set_status, int, status)
CTX_SET(krvn_cmp_ctx, set_failInfoCode, int, failInfoCode)

// ---- copies ----

CTX_SET1_COPY(KRVN_CMP_CTX, server, char, text_dup, text_free)
CTX_SET1_COPY(KRVN_CMP_CTX, serverPath, char, text_dup, text_free)
CTX_SET1_COPY(KRVN_CMP_CTX, proxy, char, text_dup, text_free)
CTX_SET1_COPY(KRVN_CMP_CTX, no_proxy, char, text_dup, text_free)
CTX_SET1_COPY(KRVN_CMP_CTX, recipient, X509_NAME, X509_NAME_dup, X509_NAME_free)
CTX_SET1_COPY(KRVN_CMP_CTX, expected_sender, X509_NAME, X509_NAME_dup, X509_NAME_free)
CTX_SET1_COPY(KRVN_CMP_CTX, issuer, X509_NAME, X509_NAME_dup, X509_NAME_free)
CTX_SET1_COPY(KRVN_CMP_CTX, subjectName, X509_NAME, X509_NAME_dup, X509_NAME_free)
CTX_SET1_COPY(KRVN_CMP_CTX, serialNumber, ASN1_INTEGER, ASN1_INTEGER_dup, ASN1_INTEGER_free)
CTX_SET1_COPY(KRVN_CMP_CTX, p10CSR, X509_REQ, X509_REQ_dup, X509_REQ_free)
CTX_SET1_OCTETS(KRVN_CMP_CTX, transactionID)
CTX_SET1_OCTETS(KRVN_CMP_CTX, senderNonce)
CTX_SET1_OCTETS(krvn_cmp_ctx, recipNonce)
CTX_SET1_OCTETS(krvn_cmp_ctx, first_senderNonce)

int KRVN_CMP_CTX_set1_referenceValue(KRVN_CMP_CTX *ctx, const unsigned char *ref, int len) {
  CTX_CHECK(ctx, 0);
  return krvn_cmp_asn1_octet_string_set1_bytes(&ctx->referenceValue, ref, len);
}

int KRVN_CMP_CTX_set1_secretValue(KRVN_CMP_CTX *ctx, const unsigned char *sec, int len) {
  CTX_CHECK(ctx, 0);
  ASN1_OCTET_STRING *fresh = nullptr;
  // The new secret is built aside, so a failure leaves the old one in place.
  if (krvn_cmp_asn1_octet_string_set1_bytes(&fresh, sec, len) == 0) return 0;
  // Wiped before the release, so that the old secret does not linger in freed memory.
  if (ctx->secretValue != nullptr)
    KORVANE_cleanse(ctx->secretValue->data, static_cast<size_t>(ctx->secretValue->length));
  ASN1_OCTET_STRING_free(ctx->secretValue);
  ctx->secretValue = fresh;
  return 1;
}

CTX_SET1_RECEIVED(KRVN_CMP_CTX, extraCertsOut)
CTX_SET1_RECEIVED(krvn_cmp_ctx, caPubs)
CTX_SET1_RECEIVED(krvn_cmp_ctx, extraCertsIn)
CTX_SET1_RECEIVED(krvn_cmp_ctx, newChain)

int KRVN_CMP_CTX_set1_untrusted(KRVN_CMP_CTX *ctx, Certs *certs) {
  CTX_CHECK(ctx, 0);
  Certs *fresh = nullptr;
  // sk_X509_num gives -1 for a null list, so a null or empty one skips the copying and leaves
  // ctx->untrusted null. Otherwise the new list is complete before the old one goes, and a failure
  // keeps the old one.
  if (sk_X509_num(certs) > 0 && !adds_once(&fresh, certs)) {
    free_certs(fresh);
    return 0;
  }
  free_certs(ctx->untrusted);
  ctx->untrusted = fresh;
  return 1;
}

// ---- references and ownership ----

CTX_SET1_CERT(KRVN_CMP_CTX, srvCert)
CTX_SET1_CERT(KRVN_CMP_CTX, cert)
CTX_SET1_CERT(KRVN_CMP_CTX, oldCert)
CTX_SET1_CERT(krvn_cmp_ctx, validatedSrvCert)

int KRVN_CMP_CTX_set1_pkey(KRVN_CMP_CTX *ctx, EVP_PKEY *pkey) {
  CTX_CHECK(ctx, 0);
  // The context takes its own reference, so the caller still has to free the one it holds.
  if (pkey != nullptr && EVP_PKEY_up_ref(pkey) == 0) return 0;
  EVP_PKEY_free(ctx->pkey);
  ctx->pkey = pkey;
  return 1;
}

// Takes over the caller's reference. priv says whether the key includes its private part; it is
// taken on the caller's word, and KRVN_CMP_CTX_get0_newPkey relies on it when asked for a private
// key.
int KRVN_CMP_CTX_set0_newPkey(KRVN_CMP_CTX *ctx, int priv, EVP_PKEY *pkey) {
  CTX_CHECK(ctx, 0);
  EVP_PKEY_free(ctx->newPkey);
  ctx->newPkey = pkey;
  ctx->newPkey_priv = priv;
  return 1;
}

// Takes over the caller's reference to the store; null removes the one held.
int KRVN_CMP_CTX_set0_trustedStore(KRVN_CMP_CTX *ctx, X509_STORE *store) {
  CTX_CHECK(ctx, 0);
  X509_STORE_free(ctx->trustedStore);
  ctx->trustedStore = store;
  return 1;
}

int krvn_cmp_ctx_set0_statusString(KRVN_CMP_CTX *ctx, KRVN_CMP_PKIFREETEXT *text) {
  CTX_CHECK(ctx, 0);
  sk_ASN1_UTF8STRING_pop_free(ctx->statusString, ASN1_UTF8STRING_free);
  ctx->statusString = text;
  return 1;
}

int krvn_cmp_ctx_set0_newCert(KRVN_CMP_CTX *ctx, X509 *cert) {
  CTX_CHECK(ctx, 0);
  X509_free(ctx->newCert);
  ctx->newCert = cert;
  return 1;
}

// ---- lists ----

int KRVN_CMP_CTX_push0_policy(KRVN_CMP_CTX *ctx, POLICYINFO *pinfo) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || pinfo == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  // The first push creates the list. When this returns 0 the list has not taken pinfo, so the
  // caller still has to free it.
  return krvn::crmf::push_creating(&ctx->policies, pinfo);
}

CTX_PUSH0_ITAV(geninfo_ITAV)
CTX_PUSH0_ITAV(genm_ITAV)

int KRVN_CMP_CTX_reset_geninfo_ITAVs(KRVN_CMP_CTX *ctx) {
  CTX_CHECK(ctx, 0);
  sk_KRVN_CMP_ITAV_pop_free(ctx->geninfo_ITAVs, KRVN_CMP_ITAV_free);
  ctx->geninfo_ITAVs = nullptr;
  return 1;
}

// There are three answers: 1 or 0 for a context and -1 for null, so a plain truth test would take
// -1 for a yes.
int KRVN_CMP_CTX_reqExtensions_have_SAN(KRVN_CMP_CTX *ctx) {
  CTX_CHECK(ctx, -1);
  return has_san(ctx->reqExtensions) ? 1 : 0;
}

int KRVN_CMP_CTX_push1_subjectAltName(KRVN_CMP_CTX *ctx, const GENERAL_NAME *name) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || name == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  // Names may come from this list or from an extension in reqExtensions, but not from both.
  // KRVN_CMP_CTX_set0_reqExtensions guards the opposite order of calls.
  KRVN_RAISE_RETURN_IF(has_san(ctx->reqExtensions), ERR_LIB_CMP, CMP_R_MULTIPLE_SAN_SOURCES, 0);
  GENERAL_NAME *copy = GENERAL_NAME_dup(name);
  if (copy == nullptr) return 0;
  if (krvn::crmf::push_creating(&ctx->subjectAltNames, copy) == 0) {
    GENERAL_NAME_free(copy);
    return 0;
  }
  return 1;
}

int KRVN_CMP_CTX_set0_reqExtensions(KRVN_CMP_CTX *ctx, X509_EXTENSIONS *exts) {
  CTX_CHECK(ctx, 0);
  // Checked before anything changes: on refusal the old extensions stay and exts still belongs to
  // the caller. A null or empty list of names does not conflict, as its count is not above 0.
  KRVN_RAISE_RETURN_IF(sk_GENERAL_NAME_num(ctx->subjectAltNames) > 0 && has_san(exts), ERR_LIB_CMP,
                       CMP_R_MULTIPLE_SAN_SOURCES, 0);
  sk_X509_EXTENSION_pop_free(ctx->reqExtensions, X509_EXTENSION_free);
  ctx->reqExtensions = exts;
  return 1;
}

int KRVN_CMP_CTX_build_cert_chain(KRVN_CMP_CTX *ctx, X509_STORE *own_trusted, Certs *candidates) {
  CTX_CHECK(ctx, 0);
  // The candidates stay in ctx->untrusted even when no chain can be built afterwards.
  if (!adds_once(&ctx->untrusted, candidates)) return 0;
  krvn_cmp_log(DEBUG, ctx, "trying to build chain for own CMP signer cert");
  // The chain starts from ctx->cert, so that has to be set before this call.
  Certs *chain = X509_build_chain(ctx->cert, ctx->untrusted, own_trusted, 0, ctx->libctx, ctx->propq);
  KRVN_RAISE_RETURN_IF(chain == nullptr, ERR_LIB_CMP, CMP_R_FAILED_BUILDING_OWN_CHAIN, 0);
  krvn_cmp_log(DEBUG, ctx, "success building chain for own CMP signer cert");
  // The old chain goes after a successful build, so a failed one leaves it in use.
  free_certs(ctx->chain);
  ctx->chain = chain;
  return 1;
}

// ---- the key of the request ----

EVP_PKEY *KRVN_CMP_CTX_get0_newPkey(const KRVN_CMP_CTX *ctx, int priv) {
  CTX_CHECK(ctx, nullptr);
  // The first source that is set decides, with no falling back: if newPkey was set with priv 0,
  // asking for a private key gives null even when ctx->pkey exists. A CSR carries just the public
  // key, so it gives null in that case too.
  if (ctx->newPkey != nullptr) return priv != 0 && ctx->newPkey_priv == 0 ? nullptr : ctx->newPkey;
  if (ctx->p10CSR != nullptr) return priv != 0 ? nullptr : X509_REQ_get0_pubkey(ctx->p10CSR);
  return ctx->pkey;
}

EVP_PKEY *krvn_cmp_ctx_get0_newPubkey(const KRVN_CMP_CTX *ctx) {
  // Null is answered without an error record, unlike in KRVN_CMP_CTX_get0_newPkey.
  if (ctx == nullptr) return nullptr;
  if (ctx->newPkey != nullptr) return ctx->newPkey;
  if (ctx->p10CSR != nullptr) return X509_REQ_get0_pubkey(ctx->p10CSR);
  // KRVN_CMP_CTX_get0_newPkey does not consult the two certificates. With just cert and pkey set,
  // it returns ctx->pkey, while this function returns the key in ctx->cert; an oldCert would come
  // before both.
  if (ctx->oldCert != nullptr) return cert_key(ctx->oldCert);
  if (ctx->cert != nullptr) return cert_key(ctx->cert);
  return ctx->pkey;
}

}  // extern "C"

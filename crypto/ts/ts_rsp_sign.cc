// The time-stamping authority: the response context with its setters, the
// status helpers, and the answer to one request: its checks, the token
// information and the signed token.
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "crypto/ts/ts_local.h"
#include "include/internal/ess.h"
#include "include/internal/time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

// These numbers go unchanged to the PKCS7 calls and OBJ_nid2obj, so they must agree with the
// library's object table. The two signing-certificate values must also equal those the verifier
// looks up, or its ESS check would not find the attribute written here.
constexpr int kNidSigned = 22;
constexpr int kNidContentType = 50;
constexpr int kNidTstInfo = 207;
constexpr int kNidSigningCert = 223;
constexpr int kNidSigningCertV2 = 1086;
// The time callbacks deliver microseconds, so six fraction digits is the finest a token can state.
// TS_RESP_set_genTime_with_precision relies on the same bound to stay inside its buffers.
constexpr unsigned kMaxPrecision = 6;

// A rejection with its text and, where it has one, its failure bit.
int reject(TS_RESP_CTX *ctx, const char *text, int bit) {
  // The status goes first because setting it replaces the whole status object; a failure bit added
  // earlier would be lost.
  TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, text);
  return bit < 0 ? 1 : TS_RESP_CTX_add_failure_info(ctx, bit);
}

// Until a caller installs its own callback the serial is 1 for each token, so distinct numbers
// depend on TS_RESP_CTX_set_serial_cb. The caller owns the returned integer; fill_tst_info keeps
// it in TstParts, which frees it.
ASN1_INTEGER *def_serial_cb(TS_RESP_CTX *ctx, void *) {
  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  if (serial == nullptr || ASN1_INTEGER_set(serial, 1) == 0) {
    ERR_raise(ERR_LIB_TS, ERR_R_ASN1_LIB);
    TS_RESP_CTX_set_status_info(ctx, TS_STATUS_REJECTION, "Error during serial number generation.");
    ASN1_INTEGER_free(serial);
    return nullptr;
  }
  return serial;
}

// Hands the clock reading to time_from_clock as an argument; the rounding, the range check and the
// rejection all happen there.
int def_time_cb(TS_RESP_CTX *ctx, void *, long *sec, long *usec) {
  return krvn::ts::time_from_clock(ctx, krvn_time_now(), sec, usec);
}

// Refuses whatever extension it is given, so with this default a request carrying one is rejected,
// while a request with none never reaches it.
int def_extension_cb(TS_RESP_CTX *ctx, X509_EXTENSION *, void *) {
  reject(ctx, "Unsupported extension.", TS_INFO_UNACCEPTED_EXTENSION);
  return 0;
}

// The first acceptable digest answering to the imprint's algorithm, or
// null after the rejection.
const EVP_MD *acceptable_md(TS_RESP_CTX *ctx, const X509_ALGOR *alg) {
  // Digests are matched by name and not by pointer, so two EVP_MD objects for one algorithm both
  // match. The final 0 makes OBJ_obj2txt write a known algorithm's name and fall back to the
  // dotted number for others.
  char name[50 + 1];
  OBJ_obj2txt(name, sizeof name, alg->algorithm, 0);
  // With no digest registered the loop finds nothing and the request is refused, so
  // TS_RESP_CTX_add_md has to be called before the context can grant anything.
  for (int i = 0; i < sk_EVP_MD_num(ctx->mds); ++i) {
    const EVP_MD *md = sk_EVP_MD_value(ctx->mds, i);
    if (EVP_MD_is_a(md, name) != 0) return md;
  }
  reject(ctx, "Message digest algorithm is not supported.", TS_INFO_BAD_ALG);
  return nullptr;
}

// The first failing check decides the text and the failure bit. The digest found here serves to
// fix the imprint's length; its value cannot be checked, since the authority never sees the data
// that was hashed.
bool check_request(TS_RESP_CTX *ctx) {
  const TS_REQ *req = ctx->request;
  if (TS_REQ_get_version(req) != 1) {
    reject(ctx, "Bad request version.", TS_INFO_BAD_REQUEST);
    return false;
  }
  const TS_MSG_IMPRINT *imprint = req->msg_imprint;
  const EVP_MD *md = acceptable_md(ctx, imprint->hash_algo);
  if (md == nullptr) return false;
  const int size = EVP_MD_get_size(md);
  // No rejection is set here. The response still says granted at this point, so
  // TS_RESP_create_response puts its general rejection in place.
  if (size <= 0) return false;
  const ASN1_TYPE *param = imprint->hash_algo->parameter;
  // An absent parameter and an explicit NULL both pass, because encoders use either form for a
  // digest that takes no parameters.
  if (param != nullptr && ASN1_TYPE_get(param) != V_ASN1_NULL) {
    reject(ctx, "Superfluous message digest parameter.", TS_INFO_BAD_ALG);
    return false;
  }
  // With SHA-256 the size is 32, so an imprint of 20 bytes is refused although its algorithm was
  // accepted.
  if (ASN1_STRING_length(imprint->hashed_msg) != size) {
    reject(ctx, "Bad message digest.", TS_INFO_BAD_DATA_FORMAT);
    return false;
  }
  return true;
}

// The result is borrowed from the context and must not be freed; the token information gets a
// duplicate of it. A request that names no policy gets the default one.
const ASN1_OBJECT *choose_policy(TS_RESP_CTX *ctx) {
  // A default policy is required even when the request names a policy from the added list. Its
  // absence is raised as an error without a status, so the client sees the general rejection.
  KRVN_RAISE_RETURN_IF(ctx->default_policy == nullptr, ERR_LIB_TS, TS_R_INVALID_NULL_POINTER, nullptr);
  const ASN1_OBJECT *requested = ctx->request->policy_id;
  if (requested == nullptr || OBJ_cmp(requested, ctx->default_policy) == 0) return ctx->default_policy;
  for (int i = 0; i < sk_ASN1_OBJECT_num(ctx->policies); ++i) {
    const ASN1_OBJECT *p = sk_ASN1_OBJECT_value(ctx->policies, i);
    if (OBJ_cmp(requested, p) == 0) return p;
  }
  ERR_raise(ERR_LIB_TS, TS_R_UNACCEPTABLE_POLICY);
  reject(ctx, "Requested policy is not supported.", TS_INFO_UNACCEPTED_POLICY);
  return nullptr;
}

// The working values of the token information, freed in every case: the
// token holds copies.
struct TstParts {
  ASN1_INTEGER *serial = nullptr;
  ASN1_GENERALIZEDTIME *time = nullptr;
  TS_ACCURACY *accuracy = nullptr;
  GENERAL_NAME *tsa = nullptr;
  // The fields start as null and the free functions accept null, so fill_tst_info can return at
  // any step with the later fields still unset.
  ~TstParts() {
    ASN1_INTEGER_free(serial);
    ASN1_GENERALIZEDTIME_free(time);
    TS_ACCURACY_free(accuracy);
    GENERAL_NAME_free(tsa);
  }
};

// TS_RESP_CTX_set_accuracy leaves a part null when its value is zero. With all three null the
// token gets no accuracy at all; with seconds 1 and the rest zero it gets one that holds seconds
// alone. A partly filled accuracy is released by TstParts.
bool fill_accuracy(TS_RESP_CTX *ctx, TstParts *parts) {
  if (ctx->seconds == nullptr && ctx->millis == nullptr && ctx->micros == nullptr) return true;
  parts->accuracy = TS_ACCURACY_new();
  return parts->accuracy != nullptr &&
         (ctx->seconds == nullptr || TS_ACCURACY_set_seconds(parts->accuracy, ctx->seconds) != 0) &&
         (ctx->millis == nullptr || TS_ACCURACY_set_millis(parts->accuracy, ctx->millis) != 0) &&
         (ctx->micros == nullptr || TS_ACCURACY_set_micros(parts->accuracy, ctx->micros) != 0) &&
         TS_TST_INFO_set_accuracy(ctx->tst_info, parts->accuracy) != 0;
}

bool fill_tsa_name(TS_RESP_CTX *ctx, TstParts *parts) {
  if ((ctx->flags & TS_TSA_NAME) == 0) return true;
  parts->tsa = GENERAL_NAME_new();
  if (parts->tsa == nullptr) return false;
  parts->tsa->type = GEN_DIRNAME;
  // The GENERAL_NAME owns its directory name and frees it, so it needs a duplicate; sharing the
  // certificate's subject would free that name twice. The type is set first because it tells
  // GENERAL_NAME_free which member to release.
  parts->tsa->d.dirn = X509_NAME_dup(X509_get0_subject_name(ctx->signer_cert));
  return parts->tsa->d.dirn != nullptr && TS_TST_INFO_set_tsa(ctx->tst_info, parts->tsa) != 0;
}

// The callbacks run while the token information is being filled: the serial callback sees version,
// policy and imprint already set, and the time callback also sees the serial. A false return
// leaves the partly filled object for create_tst_info to free.
bool fill_tst_info(TS_RESP_CTX *ctx, const ASN1_OBJECT *policy) {
  TstParts parts;
  TS_TST_INFO *tst = ctx->tst_info;
  long sec = 0;
  long usec = 0;
  if (TS_TST_INFO_set_version(tst, 1) == 0 ||
      TS_TST_INFO_set_policy_id(tst, const_cast<ASN1_OBJECT *>(policy)) == 0 ||
      TS_TST_INFO_set_msg_imprint(tst, ctx->request->msg_imprint) == 0)
    return false;
  parts.serial = ctx->serial_cb(ctx, ctx->serial_cb_data);
  if (parts.serial == nullptr || TS_TST_INFO_set_serial(tst, parts.serial) == 0) return false;
  if (ctx->time_cb(ctx, ctx->time_cb_data, &sec, &usec) == 0) return false;
  // The precision is zero in a new context, which gives whole seconds until
  // TS_RESP_CTX_set_clock_precision_digits raises it.
  parts.time = TS_RESP_set_genTime_with_precision(nullptr, sec, usec, ctx->clock_precision_digits);
  if (parts.time == nullptr || TS_TST_INFO_set_time(tst, parts.time) == 0) return false;
  if (!fill_accuracy(ctx, &parts)) return false;
  // The result is not tested because TS_TST_INFO_set_ordering has no failing path.
  if ((ctx->flags & TS_ORDERING) != 0) TS_TST_INFO_set_ordering(tst, 1);
  // The nonce is echoed when the request has one. The client compares it with its own in
  // ts_check_nonces to tie the answer to its request.
  if (ctx->request->nonce != nullptr && TS_TST_INFO_set_nonce(tst, ctx->request->nonce) == 0) return false;
  return fill_tsa_name(ctx, &parts);
}

bool create_tst_info(TS_RESP_CTX *ctx, const ASN1_OBJECT *policy) {
  ctx->tst_info = TS_TST_INFO_new();
  if (ctx->tst_info != nullptr && fill_tst_info(ctx, policy)) return true;
  // The pointer is cleared after the free because TS_RESP_create_response frees ctx->tst_info
  // again at its end.
  TS_TST_INFO_free(ctx->tst_info);
  ctx->tst_info = nullptr;
  ERR_raise(ERR_LIB_TS, TS_R_TST_INFO_SETUP_ERROR);
  // The conditional setter keeps a more exact rejection that a serial or time callback has already
  // stored.
  TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION, "Error during TSTInfo generation.");
  return false;
}

// Runs when the token information is complete but not yet signed, so a callback can still change
// it through TS_RESP_CTX_get_tst_info. A zero return ends the answer; a request without extensions
// passes.
bool process_extensions(TS_RESP_CTX *ctx) {
  const KORVANE_STACK_OF(X509_EXTENSION) *exts = ctx->request->extensions;
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i)
    if (ctx->extension_cb(ctx, sk_X509_EXTENSION_value(exts, i), nullptr) == 0) return false;
  return true;
}

// A value DER-encoded into a SEQUENCE string for a signed attribute.
template <typename T>
ASN1_STRING *encoded(const T *value, int (*i2d)(const T *, unsigned char **)) {
  unsigned char *der = nullptr;
  const int len = i2d(value, &der);
  if (len <= 0) return nullptr;
  ASN1_STRING *s = ASN1_STRING_new();
  // i2d allocated the buffer because der was null. ASN1_STRING_set0 hands it to the string, so it
  // is freed by hand just when there is no string to own it.
  if (s != nullptr) ASN1_STRING_set0(s, der, len);
  else KRVN_free(der);
  return s;
}

// Adds the signing-certificate attribute of the version the ESS digest
// asks for; false after the reason.
bool add_signing_cert(TS_RESP_CTX *ctx, PKCS7_SIGNER_INFO *si) {
  const KORVANE_STACK_OF(X509) *certs = (ctx->flags & TS_ESS_CERT_ID_CHAIN) != 0 ? ctx->certs : nullptr;
  ASN1_STRING *value = nullptr;
  int nid = kNidSigningCert;
  int reason = TS_R_ESS_ADD_SIGNING_CERT_ERROR;
  // The first version of the attribute has no field for a digest algorithm and is fixed to SHA-1,
  // so another digest needs the second version. A digest that was never set also selects the
  // first.
  if (ctx->ess_cert_id_digest == nullptr || EVP_MD_is_a(ctx->ess_cert_id_digest, "SHA1") != 0) {
    ESS_SIGNING_CERT *sc = KRVN_ESS_signing_cert_new_init(ctx->signer_cert, certs, 0);
    if (sc == nullptr) return false;
    value = encoded(sc, i2d_ESS_SIGNING_CERT);
    ESS_SIGNING_CERT_free(sc);
  } else {
    ESS_SIGNING_CERT_V2 *sc = KRVN_ESS_signing_cert_v2_new_init(ctx->ess_cert_id_digest, ctx->signer_cert, certs, 0);
    if (sc == nullptr) return false;
    value = encoded(sc, i2d_ESS_SIGNING_CERT_V2);
    ESS_SIGNING_CERT_V2_free(sc);
    nid = kNidSigningCertV2;
    reason = TS_R_ESS_ADD_SIGNING_CERT_V2_ERROR;
  }
  // On success the signer info owns the value; after a failure it still belongs to this function
  // and is freed below.
  if (value != nullptr && PKCS7_add_signed_attribute(si, nid, V_ASN1_SEQUENCE, value) != 0) return true;
  ASN1_STRING_free(value);
  KRVN_RAISE_RETURN(ERR_LIB_TS, reason, false);
}

// The signing digest: SHA-256 by default; a provider's digest as it is;
// any other fetched again by its name.
EVP_MD *signing_md(TS_RESP_CTX *ctx, const EVP_MD **use) {
  // The return value is what the caller must free, while *use is what it signs with. A provider's
  // digest is borrowed from the context, hence the null return. A failed fetch leaves *use null,
  // which build_token turns into a failure.
  if (ctx->signer_md != nullptr && EVP_MD_get0_provider(ctx->signer_md) != nullptr) {
    *use = ctx->signer_md;
    return nullptr;
  }
  const char *name = ctx->signer_md == nullptr ? "SHA256" : EVP_MD_get0_name(ctx->signer_md);
  EVP_MD *fetched = EVP_MD_fetch(ctx->libctx, name, ctx->propq);
  *use = fetched;
  return fetched;
}

// Certificates are embedded when the request asks for them, the signer before the extra ones.
// Otherwise the client has to supply the signer's certificate itself when it verifies.
bool add_certificates(TS_RESP_CTX *ctx, PKCS7 *p7) {
  if (TS_REQ_get_cert_req(ctx->request) == 0) return true;
  if (PKCS7_add_certificate(p7, ctx->signer_cert) == 0) return false;
  for (int i = 0; i < sk_X509_num(ctx->certs); ++i)
    if (PKCS7_add_certificate(p7, sk_X509_value(ctx->certs, i)) == 0) return false;
  return true;
}

// The token's content: TSTInfo, its value written through the data chain.
bool write_content(TS_RESP_CTX *ctx, PKCS7 *p7) {
  PKCS7 *inner = PKCS7_new();
  ASN1_TYPE *value = ASN1_TYPE_new();
  ASN1_OCTET_STRING *octets = ASN1_OCTET_STRING_new();
  if (inner == nullptr || value == nullptr || octets == nullptr) {
    PKCS7_free(inner);
    ASN1_TYPE_free(value);
    ASN1_OCTET_STRING_free(octets);
    return false;
  }
  // Ownership moves outward: value takes octets, inner takes value, and p7 takes inner once
  // PKCS7_set_content succeeds. From here on, freeing inner releases all three.
  ASN1_TYPE_set(value, V_ASN1_OCTET_STRING, octets);
  PKCS7_set0_type_other(inner, kNidTstInfo, value);
  if (PKCS7_set_content(p7, inner) == 0) {
    PKCS7_free(inner);
    return false;
  }
  // The signer must already be in p7, because PKCS7_dataInit builds its digest filters from the
  // algorithms recorded there. The encoded token information runs through them and PKCS7_dataFinal
  // then signs, so a later change to ctx->tst_info would not be covered.
  BIO *chain = PKCS7_dataInit(p7, nullptr);
  KRVN_RAISE_RETURN_IF(chain == nullptr, ERR_LIB_TS, ERR_R_PKCS7_LIB, false);
  const bool ok = i2d_TS_TST_INFO_bio(chain, ctx->tst_info) != 0 && PKCS7_dataFinal(p7, chain) != 0;
  BIO_free_all(chain);
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_TS, TS_R_TS_DATASIGN, false);
  return true;
}

bool build_token(TS_RESP_CTX *ctx, PKCS7 *p7, const EVP_MD *md) {
  // CMS uses version 3 for signed data whose content is something other than plain data, as it is
  // here.
  if (PKCS7_set_type(p7, kNidSigned) == 0 || ASN1_INTEGER_set(p7->d.sign->version, 3) == 0) return false;
  if (!add_certificates(ctx, p7)) return false;
  if (md == nullptr) return false;
  PKCS7_SIGNER_INFO *si = PKCS7_add_signature(p7, ctx->signer_cert, ctx->signer_key, md);
  KRVN_RAISE_RETURN_IF(si == nullptr, ERR_LIB_TS, TS_R_PKCS7_ADD_SIGNATURE_ERROR, false);
  // Once a signer has signed attributes, the signature covers them and not the content directly,
  // and CMS requires the content type to be among them.
  KRVN_RAISE_RETURN_IF(PKCS7_add_signed_attribute(si, kNidContentType, V_ASN1_OBJECT, OBJ_nid2obj(kNidTstInfo)) == 0,
                       ERR_LIB_TS, TS_R_PKCS7_ADD_SIGNED_ATTR_ERROR, false);
  // The attribute has to be added before write_content, since that call makes the signature over
  // the signed attributes.
  return add_signing_cert(ctx, si) && write_content(ctx, p7);
}

bool sign_response(TS_RESP_CTX *ctx) {
  bool ok = false;
  PKCS7 *p7 = nullptr;
  EVP_MD *fetched = nullptr;
  // A key that does not belong to the certificate would still sign, but the result could not be
  // verified with that certificate, so the pair is compared before any work is done.
  if (X509_check_private_key(ctx->signer_cert, ctx->signer_key) == 0) {
    ERR_raise(ERR_LIB_TS, TS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
  } else if ((p7 = PKCS7_new_ex(ctx->libctx, ctx->propq)) == nullptr) {
    ERR_raise(ERR_LIB_TS, ERR_R_ASN1_LIB);
  } else {
    const EVP_MD *md = nullptr;
    fetched = signing_md(ctx, &md);
    ok = build_token(ctx, p7, md);
  }
  if (ok) {
    // The response now owns the token and its information. Clearing both pointers keeps PKCS7_free
    // below and the cleanup in TS_RESP_create_response from freeing them too.
    TS_RESP_set_tst_info(ctx->response, p7, ctx->tst_info);
    ctx->tst_info = nullptr;
    p7 = nullptr;
  } else {
    TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION, "Error during signature generation.");
  }
  // Released after build_token because md may point at this object.
  EVP_MD_free(fetched);
  PKCS7_free(p7);
  return ok;
}

// Every step of an answer after the request is read; false once a step
// has set its rejection (or none).
bool answer(TS_RESP_CTX *ctx) {
  // Granted is stored first, and the conditional setter tests for it later: a step that fails
  // without a status leaves granted in place to be overwritten, while a specific rejection stays.
  if (TS_RESP_CTX_set_status_info(ctx, TS_STATUS_GRANTED, nullptr) == 0) return false;
  if (!check_request(ctx)) return false;
  const ASN1_OBJECT *policy = choose_policy(ctx);
  // The policy goes into the token information, the extension callback may still alter that, and
  // signing comes last so that it covers the final content.
  return policy != nullptr && create_tst_info(ctx, policy) && process_extensions(ctx) && sign_response(ctx);
}

}  // namespace

// Rounds up to the next microsecond: 1500000001 ns plus 999 is 1500001000, giving 1 second and
// 500001 microseconds. The carry can reach the seconds, as 1999999001 ns gives 2 seconds and 0
// microseconds.
int krvn::ts::time_from_clock(TS_RESP_CTX *ctx, uint64_t now_ns, long *sec, long *usec) {
  constexpr uint64_t kBillion = 1000000000u;
  // Within 999 of the maximum the addition would wrap to a tiny value, so the sum is held at the
  // maximum.
  const uint64_t rounded = now_ns > UINT64_MAX - 999 ? UINT64_MAX : now_ns + 999;
  const uint64_t seconds = rounded / kBillion;
  // Zero is treated as a clock that gave no time. The upper test matters where long has 32 bits:
  // 64-bit nanoseconds reach about 18446744073 seconds, far above 2147483647.
  if (now_ns == 0 || seconds > static_cast<uint64_t>(LONG_MAX)) {
    ERR_raise(ERR_LIB_TS, TS_R_TIME_SYSCALL_ERROR);
    reject(ctx, "Time is not available.", TS_INFO_TIME_NOT_AVAILABLE);
    return 0;
  }
  *sec = static_cast<long>(seconds);
  *usec = static_cast<long>((rounded % kBillion) / 1000u);
  return 1;
}

extern "C" {

// The zeroed memory gives the unset fields their meaning: a null signer digest stands for SHA-256,
// null lists for empty ones. The property query is copied, while the library context is borrowed
// and must outlive this object.
TS_RESP_CTX *TS_RESP_CTX_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  TS_RESP_CTX *ctx = static_cast<TS_RESP_CTX *>(KRVN_zalloc(sizeof(TS_RESP_CTX)));
  if (ctx == nullptr) return nullptr;
  if (propq != nullptr && (ctx->propq = KRVN_strdup(propq)) == nullptr) {
    KRVN_free(ctx);
    return nullptr;
  }
  ctx->libctx = libctx;
  ctx->serial_cb = def_serial_cb;
  ctx->time_cb = def_time_cb;
  ctx->extension_cb = def_extension_cb;
  return ctx;
}

TS_RESP_CTX *TS_RESP_CTX_new(void) { return TS_RESP_CTX_new_ex(nullptr, nullptr); }

// The request, response and token information are not released here, because
// TS_RESP_create_response clears those fields before it returns.
void TS_RESP_CTX_free(TS_RESP_CTX *ctx) {
  if (ctx == nullptr) return;
  KRVN_free(ctx->propq);
  X509_free(ctx->signer_cert);
  EVP_PKEY_free(ctx->signer_key);
  sk_X509_pop_free(ctx->certs, X509_free);
  sk_ASN1_OBJECT_pop_free(ctx->policies, ASN1_OBJECT_free);
  ASN1_OBJECT_free(ctx->default_policy);
  // The digests are borrowed, so the stack goes without its elements, unlike the certificates and
  // policies above.
  sk_EVP_MD_free(ctx->mds);
  ASN1_INTEGER_free(ctx->seconds);
  ASN1_INTEGER_free(ctx->millis);
  ASN1_INTEGER_free(ctx->micros);
  KRVN_free(ctx);
}

int TS_RESP_CTX_set_signer_cert(TS_RESP_CTX *ctx, X509 *signer) {
  KRVN_RAISE_RETURN_IF(X509_check_purpose_by_id(signer, X509_PURPOSE_TIMESTAMP_SIGN, 0) != 1, ERR_LIB_TS,
                       TS_R_INVALID_SIGNER_CERTIFICATE_PURPOSE, 0);
  // The new reference is taken before the old one is dropped, so setting the certificate that is
  // already held cannot free it.
  if (X509_add_ref(signer) == 0) return 0;
  X509_free(ctx->signer_cert);
  ctx->signer_cert = signer;
  return 1;
}

// Whether the key fits the certificate is left to sign_response, so the two setters can be called
// in either order.
int TS_RESP_CTX_set_signer_key(TS_RESP_CTX *ctx, EVP_PKEY *key) {
  if (EVP_PKEY_up_ref(key) == 0) return 0;
  EVP_PKEY_free(ctx->signer_key);
  ctx->signer_key = key;
  return 1;
}

// The pointer is stored without a reference, so the digest must stay valid while the context is in
// use. Null brings back the default.
int TS_RESP_CTX_set_signer_digest(TS_RESP_CTX *ctx, const EVP_MD *signer_digest) {
  ctx->signer_md = signer_digest;
  return 1;
}

int TS_RESP_CTX_set_def_policy(TS_RESP_CTX *ctx, const ASN1_OBJECT *def_policy) {
  ASN1_OBJECT_free(ctx->default_policy);
  // The old policy is already gone here. If the copy fails, the context has no default and
  // choose_policy refuses requests until one is set.
  ctx->default_policy = OBJ_dup(def_policy);
  KRVN_RAISE_RETURN_IF(ctx->default_policy == nullptr, ERR_LIB_TS, ERR_R_OBJ_LIB, 0);
  return 1;
}

int TS_RESP_CTX_set_certs(TS_RESP_CTX *ctx, KORVANE_STACK_OF(X509) *certs) {
  sk_X509_pop_free(ctx->certs, X509_free);
  ctx->certs = nullptr;
  if (certs == nullptr) return 1;
  // The context gets its own stack with its own references, so the caller keeps and frees the list
  // it passed in. A null list clears the extra certificates.
  ctx->certs = X509_chain_dup_with_refs(certs);
  return ctx->certs != nullptr ? 1 : 0;
}

int TS_RESP_CTX_add_policy(TS_RESP_CTX *ctx, const ASN1_OBJECT *policy) {
  if (ctx->policies == nullptr) ctx->policies = sk_ASN1_OBJECT_new_null();
  KRVN_RAISE_RETURN_IF(ctx->policies == nullptr, ERR_LIB_TS, ERR_R_CRYPTO_LIB, 0);
  ASN1_OBJECT *copy = OBJ_dup(policy);
  KRVN_RAISE_RETURN_IF(copy == nullptr, ERR_LIB_TS, ERR_R_OBJ_LIB, 0);
  // A failed push leaves the copy with this function. Policies added twice do no harm, as
  // choose_policy stops at the first match.
  if (sk_ASN1_OBJECT_push(ctx->policies, copy) == 0) {
    ASN1_OBJECT_free(copy);
    KRVN_RAISE_RETURN(ERR_LIB_TS, ERR_R_CRYPTO_LIB, 0);
  }
  return 1;
}

// The digest is borrowed and must outlive its use in the context; the cast just fits the stack's
// element type. The order of calls is the order in which acceptable_md searches.
int TS_RESP_CTX_add_md(TS_RESP_CTX *ctx, const EVP_MD *md) {
  if (ctx->mds == nullptr) ctx->mds = sk_EVP_MD_new_null();
  KRVN_RAISE_RETURN_IF(ctx->mds == nullptr || sk_EVP_MD_push(ctx->mds, const_cast<EVP_MD *>(md)) == 0, ERR_LIB_TS, ERR_R_CRYPTO_LIB, 0);
  return 1;
}

// Zero omits a part: values 1, 0 and 500 store seconds and micros and leave millis null. The old
// values are dropped first, and a failure clears all three, so a partly set accuracy never
// remains.
int TS_RESP_CTX_set_accuracy(TS_RESP_CTX *ctx, int secs, int millis, int micros) {
  ASN1_INTEGER **slots[] = {&ctx->seconds, &ctx->millis, &ctx->micros};
  const int values[] = {secs, millis, micros};
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    ASN1_INTEGER_free(*slots[i]);
    *slots[i] = nullptr;
  }
  for (int i = 0; i < 3 && ok; ++i) {
    if (values[i] == 0) continue;
    *slots[i] = ASN1_INTEGER_new();
    ok = *slots[i] != nullptr && ASN1_INTEGER_set(*slots[i], values[i]) != 0;
  }
  if (ok) return 1;
  for (int i = 0; i < 3; ++i) {
    ASN1_INTEGER_free(*slots[i]);
    *slots[i] = nullptr;
  }
  KRVN_RAISE_RETURN(ERR_LIB_TS, ERR_R_ASN1_LIB, 0);
}

// Flags accumulate over calls, since the new bits are joined to those already set.
int TS_RESP_CTX_add_flags(TS_RESP_CTX *ctx, int flags) {
  ctx->flags |= static_cast<unsigned>(flags);
  return 1;
}

// The callback replaces the default and is called without a null test, so it must not be null. It
// returns an integer that the library frees, or null to stop the answer.
int TS_RESP_CTX_set_serial_cb(TS_RESP_CTX *ctx, TS_serial_cb cb, void *data) {
  ctx->serial_cb = cb;
  ctx->serial_cb_data = data;
  return 1;
}

// The callback fills the seconds and microseconds and returns nonzero; zero stops the answer.
int TS_RESP_CTX_set_time_cb(TS_RESP_CTX *ctx, TS_time_cb cb, void *data) {
  ctx->time_cb = cb;
  ctx->time_cb_data = data;
  return 1;
}

int TS_RESP_CTX_set_extension_cb(TS_RESP_CTX *ctx, TS_extension_cb cb, void *data) {
  ctx->extension_cb = cb;
  ctx->extension_cb_data = data;
  return 1;
}

int TS_RESP_CTX_set_clock_precision_digits(TS_RESP_CTX *ctx, unsigned clock_precision_digits) {
  // A value above the bound is refused and the previous setting stays. A setting of 3 keeps
  // milliseconds.
  if (clock_precision_digits > kMaxPrecision) return 0;
  ctx->clock_precision_digits = clock_precision_digits;
  return 1;
}

int TS_RESP_CTX_set_ess_cert_id_digest(TS_RESP_CTX *ctx, const EVP_MD *md) {
  ctx->ess_cert_id_digest = md;
  return 1;
}

// The request is set while TS_RESP_create_response runs and null again afterwards, so this is of
// use inside the callbacks. The pointer is borrowed.
TS_REQ *TS_RESP_CTX_get_request(TS_RESP_CTX *ctx) { return ctx->request; }

TS_TST_INFO *TS_RESP_CTX_get_tst_info(TS_RESP_CTX *ctx) { return ctx->tst_info; }

// Builds a fresh status object and lets the response store a copy, so the local objects are freed
// on success and failure alike. Earlier texts and failure bits disappear with the object that is
// replaced.
int TS_RESP_CTX_set_status_info(TS_RESP_CTX *ctx, int status, const char *text) {
  TS_STATUS_INFO *si = TS_STATUS_INFO_new();
  ASN1_UTF8STRING *utf8 = nullptr;
  int reason = 0;
  if (si == nullptr) {
    reason = krvn::ts::kTsLib;
  } else if (ASN1_INTEGER_set(si->status, status) == 0) {
    reason = ERR_R_ASN1_LIB;
  } else if (text != nullptr) {
    if ((utf8 = ASN1_UTF8STRING_new()) == nullptr || ASN1_STRING_set(utf8, text, -1) == 0) {
      reason = ERR_R_ASN1_LIB;
    } else if ((si->text = sk_ASN1_UTF8STRING_new_null()) == nullptr ||
               sk_ASN1_UTF8STRING_push(si->text, utf8) == 0) {
      reason = ERR_R_CRYPTO_LIB;
    } else {
      // The text stack owns the string now; null stops the free below from releasing it a second
      // time.
      utf8 = nullptr;
    }
  }
  if (reason == 0 && TS_RESP_set_status_info(ctx->response, si) == 0) reason = krvn::ts::kTsLib;
  ASN1_UTF8STRING_free(utf8);
  TS_STATUS_INFO_free(si);
  KRVN_RAISE_RETURN_IF(reason != 0, ERR_LIB_TS, reason, 0);
  return 1;
}

// Also returns 1 when it changes nothing, because a status other than granted is already in place.
int TS_RESP_CTX_set_status_info_cond(TS_RESP_CTX *ctx, int status, const char *text) {
  const ASN1_INTEGER *current = ctx->response->status_info->status;
  if (krvn::ts::integer_value(current) != TS_STATUS_GRANTED) return 1;
  return TS_RESP_CTX_set_status_info(ctx, status, text);
}

// Bits add up in the current status object, so the status has to be set before its bits.
int TS_RESP_CTX_add_failure_info(TS_RESP_CTX *ctx, int failure) {
  TS_STATUS_INFO *si = ctx->response->status_info;
  if (si->failure_info == nullptr) si->failure_info = ASN1_BIT_STRING_new();
  KRVN_RAISE_RETURN_IF(si->failure_info == nullptr || ASN1_BIT_STRING_set_bit(si->failure_info, failure, 1) == 0,
                       ERR_LIB_TS, ERR_R_ASN1_LIB, 0);
  return 1;
}

// A refused request still yields a response, which the caller owns; null means that no response or
// no rejection could be built. The working state lives in the context, so one context can serve
// requests in turn but not at the same time.
TS_RESP *TS_RESP_create_response(TS_RESP_CTX *ctx, BIO *req_bio) {
  ctx->request = nullptr;
  ctx->response = TS_RESP_new();
  ctx->tst_info = nullptr;
  bool ok = false;
  if (ctx->response == nullptr) {
    ERR_raise(ERR_LIB_TS, krvn::ts::kTsLib);
  } else if ((ctx->request = d2i_TS_REQ_bio(req_bio, nullptr)) == nullptr) {
    reject(ctx, "Bad request format or system error.", TS_INFO_BAD_DATA_FORMAT);
  } else {
    ok = answer(ctx);
  }
  if (!ok) {
    ERR_raise(ERR_LIB_TS, TS_R_RESPONSE_SETUP_ERROR);
    // If the rejection cannot be stored, the response might still say granted without a token, so
    // it is dropped and null is returned.
    if (ctx->response != nullptr &&
        TS_RESP_CTX_set_status_info_cond(ctx, TS_STATUS_REJECTION, "Error during response generation.") == 0) {
      TS_RESP_free(ctx->response);
      ctx->response = nullptr;
    }
  }
  TS_RESP *response = ctx->response;
  TS_REQ_free(ctx->request);
  TS_TST_INFO_free(ctx->tst_info);
  ctx->request = nullptr;
  ctx->response = nullptr;
  ctx->tst_info = nullptr;
  return response;
}

ASN1_GENERALIZEDTIME *TS_RESP_set_genTime_with_precision(ASN1_GENERALIZEDTIME *asn1_time, long sec, long usec,
                                                         unsigned precision) {
  // The longest text is 14 digits, a point, six fraction digits and Z, which is 22 characters and
  // the closing zero.
  char text[23 + 1];
  struct tm tm_buf;
  const time_t t = static_cast<time_t>(sec);
  const struct tm *tm = precision <= kMaxPrecision ? KORVANE_gmtime(&t, &tm_buf) : nullptr;
  KRVN_RAISE_RETURN_IF(tm == nullptr, ERR_LIB_TS, TS_R_COULD_NOT_SET_TIME, nullptr);
  int n = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm->tm_year + 1900, tm->tm_mon + 1,
                        tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
  // A year past 9999 has no place in the text.
  KRVN_RAISE_RETURN_IF(n != 14, ERR_LIB_TS, TS_R_COULD_NOT_SET_TIME, nullptr);
  if (precision > 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06ld", usec);
    // Digits beyond the precision are cut, not rounded: 120300 microseconds gives .12 at precision
    // 2 and .120300 at precision 6, which the loop below trims to .1203.
    fraction[1 + precision] = '\0';
    size_t len = std::strlen(fraction);
    while (len > 1 && fraction[len - 1] == '0') fraction[--len] = '\0';
    // DER allows neither trailing zeros nor a bare point in a time, so 5 microseconds at precision
    // 3 becomes .000 and then nothing.
    if (len == 1) fraction[0] = '\0';
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", fraction);
  }
  std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "Z");
  // Null when the caller passed an object of its own, so the failure path frees just what was
  // allocated here.
  ASN1_GENERALIZEDTIME *made = asn1_time == nullptr ? ASN1_GENERALIZEDTIME_new() : nullptr;
  ASN1_GENERALIZEDTIME *out = asn1_time != nullptr ? asn1_time : made;
  if (out == nullptr || ASN1_GENERALIZEDTIME_set_string(out, text) == 0) {
    ASN1_GENERALIZEDTIME_free(made);
    KRVN_RAISE_RETURN(ERR_LIB_TS, TS_R_COULD_NOT_SET_TIME, nullptr);
  }
  return out;
}

}  // extern "C"

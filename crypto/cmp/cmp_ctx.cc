// The context of a transaction: its defaults, its life across
// transactions, the numbered options with their ranges, and the log
// through its callback.
#include <climits>
#include <cstdarg>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/http.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

constexpr int kNidSha256 = 672;
constexpr int kNidHmacSha1 = 781;
constexpr int kDefaultSaltLength = 16;
constexpr int kDefaultIterations = 500;
constexpr size_t kLogBufferSize = 2048;
// KRVN_CMP_CTX_print_errors stays silent at this verbosity or below: a setting of 2 returns early,
// 3 goes on to print.
constexpr int kQuietVerbosity = 2;
// One past the most verbose level lets every message through.
constexpr int kMaxVerbosity = KRVN_CMP_LOG_DEBUG + 1;
constexpr int kMaxCrlReason = 10;  // aACompromise

// An option's field and the values it takes; digest options have no int
// field, as they hold the digest fetched for the number given.
struct Option {
  int number;
  int min;
  int max;
  // One table entry serves both the setter, which writes through this member pointer, and the
  // getter, which reads through it. Null sends the call to the digest path instead.
  int KRVN_CMP_CTX::*field;
};

// A digest option needs a null field here and a matching branch in digest_field and digest_of.
constexpr Option kOptions[] = {
    {KRVN_CMP_OPT_LOG_VERBOSITY, 0, kMaxVerbosity, &KRVN_CMP_CTX::log_verbosity},
    {KRVN_CMP_OPT_KEEP_ALIVE, 0, INT_MAX, &KRVN_CMP_CTX::keep_alive},
    {KRVN_CMP_OPT_MSG_TIMEOUT, 0, INT_MAX, &KRVN_CMP_CTX::msg_timeout},
    {KRVN_CMP_OPT_TOTAL_TIMEOUT, 0, INT_MAX, &KRVN_CMP_CTX::total_timeout},
    {KRVN_CMP_OPT_USE_TLS, 0, INT_MAX, &KRVN_CMP_CTX::tls_used},
    {KRVN_CMP_OPT_VALIDITY_DAYS, 0, INT_MAX, &KRVN_CMP_CTX::days},
    {KRVN_CMP_OPT_SAN_NODEFAULT, 0, INT_MAX, &KRVN_CMP_CTX::san_nodefault},
    {KRVN_CMP_OPT_SAN_CRITICAL, 0, INT_MAX, &KRVN_CMP_CTX::san_critical},
    {KRVN_CMP_OPT_POLICIES_CRITICAL, 0, INT_MAX, &KRVN_CMP_CTX::policies_critical},
    {KRVN_CMP_OPT_POPO_METHOD, -1, KRVN_CRMF_POPO_KEYAGREE, &KRVN_CMP_CTX::popo_method},
    {KRVN_CMP_OPT_IMPLICIT_CONFIRM, 0, INT_MAX, &KRVN_CMP_CTX::implicit_confirm},
    {KRVN_CMP_OPT_DISABLE_CONFIRM, 0, INT_MAX, &KRVN_CMP_CTX::disable_confirm},
    {KRVN_CMP_OPT_REVOCATION_REASON, -1, kMaxCrlReason, &KRVN_CMP_CTX::revocation_reason},
    {KRVN_CMP_OPT_UNPROTECTED_SEND, 0, INT_MAX, &KRVN_CMP_CTX::unprotected_send},
    {KRVN_CMP_OPT_UNPROTECTED_ERRORS, 0, INT_MAX, &KRVN_CMP_CTX::unprotected_errors},
    {KRVN_CMP_OPT_PBM_OWF_NID, 0, INT_MAX, nullptr},
    {KRVN_CMP_OPT_PBM_MAC_NID, 0, INT_MAX, &KRVN_CMP_CTX::pbm_mac},
    {KRVN_CMP_OPT_DIGEST_NID, 0, INT_MAX, nullptr},
    {KRVN_CMP_OPT_IGNORE_KEYUSAGE, 0, INT_MAX, &KRVN_CMP_CTX::ignore_keyusage},
    {KRVN_CMP_OPT_3GPP_EXTRACERTS_FOR_IR, 0, INT_MAX, &KRVN_CMP_CTX::trust_3gpp_extraCerts},
    {KRVN_CMP_OPT_NO_CACHE_EXTRACERTS, 0, INT_MAX, &KRVN_CMP_CTX::no_cache_extraCerts},
};

const Option *find_option(int number) {
  for (const Option &o : kOptions)
    if (o.number == number) return &o;
  return nullptr;
}

// The smallest value, asked before the number is known to be an option.
int lowest_value(int number) {
  // KRVN_CMP_CTX_set_option takes its lower bound from here, so an entry of kOptions that starts
  // at -1 must be named in this line too. -1 passes for the revocation reason but is too small for
  // keep-alive, and an unknown number with -1 is reported as too small rather than as an invalid
  // option.
  return number == KRVN_CMP_OPT_POPO_METHOD || number == KRVN_CMP_OPT_REVOCATION_REASON ? -1 : 0;
}

// Any number but KRVN_CMP_OPT_PBM_OWF_NID leads to ctx->digest, so the caller must have found the
// option and its null field first. digest_of is the read side and must choose the same fields.
EVP_MD **digest_field(KRVN_CMP_CTX *ctx, int number) {
  return number == KRVN_CMP_OPT_PBM_OWF_NID ? &ctx->pbm_owf : &ctx->digest;
}
const EVP_MD *digest_of(const KRVN_CMP_CTX *ctx, int number) {
  return number == KRVN_CMP_OPT_PBM_OWF_NID ? ctx->pbm_owf : ctx->digest;
}

// Replaces *md by the digest of the NID's short name; keeps it when that
// cannot be fetched.
bool fetch_digest(const KRVN_CMP_CTX *ctx, EVP_MD **md, int nid) {
  const char *name = OBJ_nid2sn(nid);
  EVP_MD *fetched = name != nullptr ? EVP_MD_fetch(ctx->libctx, name, ctx->propq) : nullptr;
  if (fetched == nullptr) {
    ERR_raise(ERR_LIB_CMP, CMP_R_UNSUPPORTED_ALGORITHM);
    return false;
  }
  // The old digest is released once the new one is in hand, so a failed change of the option
  // leaves the context with the digest it had.
  EVP_MD_free(*md);
  *md = fetched;
  return true;
}

void free_certs(KORVANE_STACK_OF(X509) **certs) {
  sk_X509_pop_free(*certs, X509_free);
  *certs = nullptr;
}

void free_itavs(KORVANE_STACK_OF(KRVN_CMP_ITAV) **itavs) {
  sk_KRVN_CMP_ITAV_pop_free(*itavs, KRVN_CMP_ITAV_free);
  *itavs = nullptr;
}

// The bytes are wiped first because freeing memory need not clear it; the null check guards the
// reads of data and length.
void free_secret(ASN1_OCTET_STRING *secret) {
  if (secret != nullptr) KORVANE_cleanse(secret->data, static_cast<size_t>(secret->length));
  ASN1_OCTET_STRING_free(secret);
}

// A connection kept open for the next message ends with the transaction.
void disconnect(KRVN_CMP_CTX *ctx) {
  if (ctx->http_ctx == nullptr) return;
  KRVN_HTTP_close(ctx->http_ctx, 1);
  // This may run the caller's callback from KRVN_CMP_CTX_free and KRVN_CMP_CTX_reinit, so whatever
  // log_cb relies on must still exist at that point.
  krvn_cmp_log(DEBUG, ctx, "disconnected from CMP server");
  // Cleared so that a free after a reinit does not close the same connection twice.
  ctx->http_ctx = nullptr;
}

}  // namespace

extern "C" {

KRVN_CMP_CTX *KRVN_CMP_CTX_new(KRVN_LIB_CTX *libctx, const char *propq) {
  // Zeroed memory leaves the pointers null, which lets KRVN_CMP_CTX_free clean up after any of the
  // failures below. Options not set here, such as total_timeout, start at 0.
  auto *ctx = static_cast<KRVN_CMP_CTX *>(KRVN_zalloc(sizeof(KRVN_CMP_CTX)));
  if (ctx == nullptr) return nullptr;
  // The library context is borrowed and not released by KRVN_CMP_CTX_free, so it must outlive this
  // context, while the property query is copied. Both have to be in place before fetch_digest,
  // which reads them from ctx.
  ctx->libctx = libctx;
  if (propq != nullptr && (ctx->propq = KRVN_strdup(propq)) == nullptr) {
    KRVN_CMP_CTX_free(ctx);
    return nullptr;
  }
  ctx->status = -1;
  ctx->log_verbosity = KRVN_CMP_LOG_INFO;
  ctx->failInfoCode = -1;
  ctx->keep_alive = 1;
  // For this option and for tls_used, -1 lies below the range KRVN_CMP_CTX_set_option accepts, so
  // it tells a value nobody has set from an explicit 0.
  ctx->msg_timeout = -1;
  ctx->tls_used = -1;
  if ((ctx->untrusted = sk_X509_new_null()) == nullptr) {
    ERR_raise(ERR_LIB_X509, ERR_R_CRYPTO_LIB);
    KRVN_CMP_CTX_free(ctx);
    return nullptr;
  }
  ctx->pbm_slen = kDefaultSaltLength;
  ctx->pbm_itercnt = kDefaultIterations;
  ctx->pbm_mac = kNidHmacSha1;
  ctx->popo_method = KRVN_CRMF_POPO_SIGNATURE;
  ctx->revocation_reason = -1;
  // Each field gets a fetch of its own although the digest is the same, because the two are
  // released separately.
  if (!fetch_digest(ctx, &ctx->pbm_owf, kNidSha256) || !fetch_digest(ctx, &ctx->digest, kNidSha256)) {
    KRVN_CMP_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

void KRVN_CMP_CTX_free(KRVN_CMP_CTX *ctx) {
  if (ctx == nullptr) return;
  // Comes first, while the callback and the other fields that logging reads are still intact.
  disconnect(ctx);
  KRVN_free(ctx->propq);
  KRVN_free(ctx->serverPath);
  KRVN_free(ctx->server);
  KRVN_free(ctx->proxy);
  KRVN_free(ctx->no_proxy);
  X509_free(ctx->srvCert);
  X509_free(ctx->validatedSrvCert);
  X509_NAME_free(ctx->expected_sender);
  X509_STORE_free(ctx->trustedStore);
  free_certs(&ctx->untrusted);
  X509_free(ctx->cert);
  free_certs(&ctx->chain);
  EVP_PKEY_free(ctx->pkey);
  ASN1_OCTET_STRING_free(ctx->referenceValue);
  free_secret(ctx->secretValue);
  EVP_MD_free(ctx->pbm_owf);
  X509_NAME_free(ctx->recipient);
  EVP_MD_free(ctx->digest);
  ASN1_OCTET_STRING_free(ctx->transactionID);
  ASN1_OCTET_STRING_free(ctx->senderNonce);
  ASN1_OCTET_STRING_free(ctx->recipNonce);
  ASN1_OCTET_STRING_free(ctx->first_senderNonce);
  ASN1_UTF8STRING_free(ctx->freeText);
  free_itavs(&ctx->geninfo_ITAVs);
  free_certs(&ctx->extraCertsOut);
  EVP_PKEY_free(ctx->newPkey);
  X509_NAME_free(ctx->issuer);
  ASN1_INTEGER_free(ctx->serialNumber);
  X509_NAME_free(ctx->subjectName);
  sk_GENERAL_NAME_pop_free(ctx->subjectAltNames, GENERAL_NAME_free);
  sk_X509_EXTENSION_pop_free(ctx->reqExtensions, X509_EXTENSION_free);
  sk_POLICYINFO_pop_free(ctx->policies, POLICYINFO_free);
  X509_free(ctx->oldCert);
  X509_REQ_free(ctx->p10CSR);
  free_itavs(&ctx->genm_ITAVs);
  sk_ASN1_UTF8STRING_pop_free(ctx->statusString, ASN1_UTF8STRING_free);
  X509_free(ctx->newCert);
  free_certs(&ctx->newChain);
  free_certs(&ctx->caPubs);
  free_certs(&ctx->extraCertsIn);
  KRVN_free(ctx);
}

// Clears what the last transaction left, such as its status, nonces and received certificates, and
// keeps settings such as keys, trust store, options and geninfo_ITAVs. The genm_ITAVs are dropped,
// so they have to be pushed again for the next transaction.
int KRVN_CMP_CTX_reinit(KRVN_CMP_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  disconnect(ctx);
  ctx->failInfoCode = -1;
  ctx->status = -1;
  free_itavs(&ctx->genm_ITAVs);
  bool ok = krvn_cmp_ctx_set0_statusString(ctx, nullptr) != 0;
  X509_free(ctx->newCert);
  ctx->newCert = nullptr;
  free_certs(&ctx->newChain);
  free_certs(&ctx->caPubs);
  free_certs(&ctx->extraCertsIn);
  // The setter stands left of && so that it runs even when an earlier one has failed; with ok
  // first, one failure would skip the remaining resets.
  ok = krvn_cmp_ctx_set1_validatedSrvCert(ctx, nullptr) != 0 && ok;
  ok = krvn_cmp_ctx_set1_first_senderNonce(ctx, nullptr) != 0 && ok;
  ok = KRVN_CMP_CTX_set1_transactionID(ctx, nullptr) != 0 && ok;
  ok = KRVN_CMP_CTX_set1_senderNonce(ctx, nullptr) != 0 && ok;
  ok = krvn_cmp_ctx_set1_recipNonce(ctx, nullptr) != 0 && ok;
  return ok ? 1 : 0;
}

int KRVN_CMP_CTX_set_option(KRVN_CMP_CTX *ctx, int opt, int val) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(val < lowest_value(opt), ERR_LIB_CMP, CMP_R_VALUE_TOO_SMALL, 0);
  const Option *o = find_option(opt);
  KRVN_RAISE_RETURN_IF(o == nullptr, ERR_LIB_CMP, CMP_R_INVALID_OPTION, 0);
  KRVN_RAISE_RETURN_IF(val > o->max, ERR_LIB_CMP, CMP_R_VALUE_TOO_LARGE, 0);
  // val is a NID here. The range check lets any non-negative number through, so whether it names a
  // digest shows in the fetch.
  if (o->field == nullptr) return fetch_digest(ctx, digest_field(ctx, opt), val) ? 1 : 0;
  ctx->*(o->field) = val;
  return 1;
}

// Returns -1 on failure, which is also a valid reading of options such as the revocation reason;
// the error raised tells the two apart. Digest options yield the NID of the digest held, 672 for
// both in a new context.
int KRVN_CMP_CTX_get_option(const KRVN_CMP_CTX *ctx, int opt) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, -1);
  const Option *o = find_option(opt);
  KRVN_RAISE_RETURN_IF(o == nullptr, ERR_LIB_CMP, CMP_R_INVALID_OPTION, -1);
  if (o->field == nullptr) return EVP_MD_get_type(digest_of(ctx, opt));
  return ctx->*(o->field);
}

int krvn_cmp_print_log(int level, const KRVN_CMP_CTX *ctx, const char *func, const char *file, int line,
                       const char *, const char *format, ...) {
  // An unwanted message counts as success. At the default KRVN_CMP_LOG_INFO, the DEBUG line from
  // disconnect is dropped here, before any formatting.
  if (ctx == nullptr || ctx->log_cb == nullptr || ctx->log_verbosity < level) return 1;
  if (format == nullptr) return 0;
  if (func == nullptr) func = "(unset function name)";
  if (file == nullptr) file = "(unset file name)";
  char msg[kLogBufferSize];
  va_list args;
  va_start(args, format);
  const int len = BIO_vsnprintf(msg, sizeof msg, format, args);
  va_end(args);
  if (len <= 0) return 0;
  // msg lives on this stack frame, so a callback that wants to keep the text must copy it.
  return krvn_call(ctx->log_cb, func, file, line, level, static_cast<const char *>(msg));
}

void KRVN_CMP_CTX_print_errors(const KRVN_CMP_CTX *ctx) {
  if (ctx != nullptr && ctx->log_verbosity <= kQuietVerbosity) return;
  KRVN_CMP_print_errors_cb(ctx != nullptr ? ctx->log_cb : nullptr);
}

}  // extern "C"

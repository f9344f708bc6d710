// The client's check of an answer: the status, the token's signature with
// its signer chain and ESS binding, and the token information against what
// was asked.
#include <cstdio>
#include <cstring>

#include "crypto/ts/ts_local.h"
#include "include/internal/ess.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ess.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

// The signing side writes its attributes under these same two numbers, so the pairs have to change
// together.
constexpr int kNidSigningCert = 223;
constexpr int kNidSigningCertV2 = 1086;
constexpr int kNidSubjectAltName = 85;
constexpr int kChunk = 4096;
// Bounds the text copied into the error message to 1 MiB, separators included.
constexpr size_t kMaxStatusText = 1048576;

// Indexed directly by the status value, so the names must stay in the order of the status
// constants and reach as far as TS_STATUS_REVOCATION_NOTIFICATION.
constexpr const char *kStatusNames[] = {
    "granted", "grantedWithMods", "rejection", "waiting", "revocationWarning", "revocationNotification",
};

// The names appear in the error message in the order of this table, not in the order of the bits.
constexpr struct {
  int bit;
  const char *name;
} kFailureNames[] = {
    {TS_INFO_BAD_ALG, "badAlg"},
    {TS_INFO_BAD_REQUEST, "badRequest"},
    {TS_INFO_BAD_DATA_FORMAT, "badDataFormat"},
    {TS_INFO_TIME_NOT_AVAILABLE, "timeNotAvailable"},
    {TS_INFO_UNACCEPTED_POLICY, "unacceptedPolicy"},
    {TS_INFO_UNACCEPTED_EXTENSION, "unacceptedExtension"},
    {TS_INFO_ADD_INFO_NOT_AVAILABLE, "addInfoNotAvailable"},
    {TS_INFO_SYSTEM_FAILURE, "systemFailure"},
};

// The status texts joined with "/", or null when they do not fit the
// bound or memory runs out.
char *joined_texts(const KORVANE_STACK_OF(ASN1_UTF8STRING) *texts) {
  size_t total = 0;
  const int n = sk_ASN1_UTF8STRING_num(texts);
  for (int i = 0; i < n; ++i) {
    // Counts a separator before each text but the first: "ab" and "c" need 2 + 1 + 1 = 4 bytes for
    // "ab/c", and the closing zero is added at the allocation. Testing inside the loop keeps the
    // sum from growing far past the bound.
    total += static_cast<size_t>(ASN1_STRING_length(sk_ASN1_UTF8STRING_value(texts, i))) + (i > 0 ? 1 : 0);
    if (total > kMaxStatusText) return nullptr;
  }
  char *out = static_cast<char *>(KRVN_malloc(total + 1));
  if (out == nullptr) return nullptr;
  char *at = out;
  for (int i = 0; i < n; ++i) {
    const ASN1_UTF8STRING *s = sk_ASN1_UTF8STRING_value(texts, i);
    if (i > 0) *at++ = '/';
    const size_t len = static_cast<size_t>(ASN1_STRING_length(s));
    std::memcpy(at, ASN1_STRING_get0_data(s), len);
    at += len;
  }
  *at = '\0';
  return out;
}

// 1 for a status that comes with a token; else 0 after the reason that
// names the status, its texts and its failure bits.
int ts_check_status_info(const TS_RESP *response) {
  const TS_STATUS_INFO *info = response->status_info;
  const long status = krvn::ts::integer_value(info->status);
  if (status == TS_STATUS_GRANTED || status == TS_STATUS_GRANTED_WITH_MODS) return 1;
  // The range test guards the table index, since the status comes from the response and may be any
  // integer.
  const char *status_text = status >= 0 && status <= TS_STATUS_REVOCATION_NOTIFICATION ? kStatusNames[status]
                                                                                         : "unknown code";
  char *embedded = nullptr;
  // A null result from joined_texts is a failure here, because the list is known to hold at least
  // one text.
  if (sk_ASN1_UTF8STRING_num(info->text) > 0 && (embedded = joined_texts(info->text)) == nullptr) return 0;
  char failure_text[256] = "";
  size_t used = 0;
  for (const auto &f : kFailureNames) {
    if (ASN1_BIT_STRING_get_bit(info->failure_info, f.bit) == 0) continue;
    // All eight names with seven commas take 119 characters, so the buffer has room and n is never
    // a truncated count. Longer or additional names need that sum checked again.
    const int n = std::snprintf(failure_text + used, sizeof failure_text - used, "%s%s", used > 0 ? "," : "", f.name);
    used += static_cast<size_t>(n);
  }
  if (used == 0) std::snprintf(failure_text, sizeof failure_text, "unspecified");
  ERR_raise_data(ERR_LIB_TS, TS_R_NO_TIME_STAMP_TOKEN, "status code: %s, status text: %s, failure codes: %s",
                 status_text, embedded != nullptr ? embedded : "unspecified", failure_text);
  KRVN_free(embedded);
  return 0;
}

// Separates absent from broken: without the attribute it returns null and leaves *bad alone, while
// an attribute that is not a SEQUENCE or does not decode sets *bad. The caller owns the result.
template <typename T>
T *decoded_attribute(const PKCS7_SIGNER_INFO *si, int nid, T *(*d2i)(T **, const unsigned char **, long),
                     bool *bad) {
  const ASN1_TYPE *attr = PKCS7_get_signed_attribute(si, nid);
  if (attr == nullptr) return nullptr;
  T *value = nullptr;
  if (attr->type == V_ASN1_SEQUENCE) {
    // d2i moves the pointer it is given, so it works on a copy and the attribute's data pointer
    // stays as it was.
    const unsigned char *p = attr->value.sequence->data;
    value = d2i(nullptr, &p, attr->value.sequence->length);
  }
  *bad = value == nullptr;
  return value;
}

// The signing-certificate attributes of si must name the chain's
// certificates, the signer first.
bool check_ess(const PKCS7_SIGNER_INFO *si, const KORVANE_STACK_OF(X509) *chain) {
  bool bad = false;
  ESS_SIGNING_CERT *ss = decoded_attribute(si, kNidSigningCert, d2i_ESS_SIGNING_CERT, &bad);
  // After a broken first attribute the second is not read, because a successful decode would reset
  // bad to false and hide the failure.
  ESS_SIGNING_CERT_V2 *ssv2 = bad ? nullptr : decoded_attribute(si, kNidSigningCertV2, d2i_ESS_SIGNING_CERT_V2, &bad);
  const bool ok = !bad && KRVN_ESS_check_signing_certs(ss, ssv2, chain, 1) > 0;
  ESS_SIGNING_CERT_free(ss);
  ESS_SIGNING_CERT_V2_free(ssv2);
  return ok;
}

// The signer's chain to the store for time-stamp signing, kept in *chain.
bool ts_verify_cert(X509_STORE *store, KORVANE_STACK_OF(X509) *untrusted, X509 *signer,
                    KORVANE_STACK_OF(X509) **chain) {
  X509_STORE_CTX *vctx = X509_STORE_CTX_new();
  KRVN_RAISE_RETURN_IF(vctx == nullptr, ERR_LIB_TS, ERR_R_X509_LIB, false);
  bool ok = false;
  // The time-stamping purpose is set before the verification so that the chain is judged for that
  // use and not merely for a path to the store.
  if (X509_STORE_CTX_init(vctx, store, signer, untrusted) != 0 &&
      X509_STORE_CTX_use_purpose(vctx, X509_PURPOSE_TIMESTAMP_SIGN) != 0) {
    if (X509_verify_cert(vctx) <= 0) {
      ERR_raise_data(ERR_LIB_TS, TS_R_CERTIFICATE_VERIFY_ERROR, "Verify error:%s",
                     X509_verify_error_text(X509_STORE_CTX_error_code(vctx)));
    } else {
      *chain = X509_STORE_CTX_get1_built_chain(vctx);
      ok = *chain != nullptr;
    }
  }
  X509_STORE_CTX_free(vctx);
  return ok;
}

// The working lists of a signature check, released in every case.
struct SignatureParts {
  KORVANE_STACK_OF(X509) *signers = nullptr;
  KORVANE_STACK_OF(X509) *untrusted = nullptr;
  KORVANE_STACK_OF(X509) *chain = nullptr;
  BIO *content = nullptr;
  // The lists differ in ownership: the chain holds references and is freed with its certificates,
  // while signers and untrusted borrow theirs from the token or the caller, so just the stacks go.
  ~SignatureParts() {
    BIO_free_all(content);
    sk_X509_free(untrusted);
    sk_X509_pop_free(chain, X509_free);
    sk_X509_free(signers);
  }
};

bool untrusted_list(KORVANE_STACK_OF(X509) *certs, const KORVANE_STACK_OF(X509) *embedded,
                    KORVANE_STACK_OF(X509) **out) {
  // The count of a null stack is negative, so it is raised to zero before it enters the sum.
  const int nc = sk_X509_num(certs) > 0 ? sk_X509_num(certs) : 0;
  const int ne = sk_X509_num(embedded) > 0 ? sk_X509_num(embedded) : 0;
  *out = sk_X509_new_reserve(nullptr, nc + ne);
  KRVN_RAISE_RETURN_IF(*out == nullptr, ERR_LIB_TS, ERR_R_CRYPTO_LIB, false);
  for (int i = 0; i < nc; ++i)
    if (sk_X509_push(*out, sk_X509_value(certs, i)) == 0) return false;
  for (int i = 0; i < ne; ++i)
    if (sk_X509_push(*out, sk_X509_value(embedded, i)) == 0) return false;
  return true;
}

// Reading the content through the chain is what computes its digests.
void read_to_end(BIO *bio) {
  unsigned char buf[kChunk];
  while (BIO_read(bio, buf, sizeof buf) > 0) {
  }
}

// Hashes the data with the algorithm the token names, so the result can be compared with the
// token's imprint. It reads the BIO to its end, so the data cannot be read again without a rewind.
// On success the caller owns both outputs; on failure they stay null and zero.
bool ts_compute_imprint(BIO *data, const TS_TST_INFO *tst, X509_ALGOR **md_alg, unsigned char **imprint,
                        unsigned *imprint_len) {
  *md_alg = nullptr;
  *imprint = nullptr;
  *imprint_len = 0;
  X509_ALGOR *alg = X509_ALGOR_dup(tst->msg_imprint->hash_algo);
  if (alg == nullptr) return false;
  char name[50 + 1];
  OBJ_obj2txt(name, sizeof name, alg->algorithm, 0);
  // A failed fetch is no error while the lookup by name can still succeed, so what both attempts
  // queue is discarded back to the mark.
  ERR_set_mark();
  EVP_MD *fetched = EVP_MD_fetch(nullptr, name, nullptr);
  const EVP_MD *md = fetched != nullptr ? fetched : EVP_get_digestbyname(name);
  ERR_pop_to_mark();
  // The steps below are chained: an unknown digest gives size 0, then a null buffer and a null
  // context, and ends as ok being false with one common cleanup.
  const int size = md != nullptr ? EVP_MD_get_size(md) : 0;
  unsigned char *out = size > 0 ? static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size))) : nullptr;
  EVP_MD_CTX *mctx = out != nullptr ? EVP_MD_CTX_new() : nullptr;
  if (out != nullptr && mctx == nullptr) ERR_raise(ERR_LIB_TS, ERR_R_EVP_LIB);
  bool ok = mctx != nullptr && EVP_DigestInit_ex(mctx, md, nullptr) != 0;
  unsigned char buf[kChunk];
  int n = 0;
  while (ok && (n = BIO_read(data, buf, sizeof buf)) > 0) ok = EVP_DigestUpdate(mctx, buf, static_cast<size_t>(n)) != 0;
  ok = ok && EVP_DigestFinal_ex(mctx, out, nullptr) != 0;
  EVP_MD_CTX_free(mctx);
  EVP_MD_free(fetched);
  if (!ok) {
    X509_ALGOR_free(alg);
    KRVN_free(out);
    return false;
  }
  *md_alg = alg;
  *imprint = out;
  *imprint_len = static_cast<unsigned>(size);
  return true;
}

bool parameter_is_null_or_absent(const X509_ALGOR *alg) {
  return alg->parameter == nullptr || ASN1_TYPE_get(alg->parameter) == V_ASN1_NULL;
}

bool ts_check_imprints(const X509_ALGOR *alg, const unsigned char *imprint, unsigned imprint_len,
                       const TS_TST_INFO *tst) {
  const TS_MSG_IMPRINT *theirs = tst->msg_imprint;
  bool ok = true;
  // A null algorithm skips the comparison of algorithms and leaves length and bytes to decide.
  // With an algorithm, both sides must also have an absent or NULL parameter.
  if (alg != nullptr) {
    ok = OBJ_cmp(alg->algorithm, theirs->hash_algo->algorithm) == 0 && parameter_is_null_or_absent(alg) &&
         parameter_is_null_or_absent(theirs->hash_algo);
  }
  const ASN1_OCTET_STRING *msg = theirs->hashed_msg;
  // The lengths are compared before the bytes, so memcmp never reads past the shorter value: 32
  // bytes against 20 is a mismatch without a look at the content.
  ok = ok && imprint_len == static_cast<unsigned>(ASN1_STRING_length(msg)) &&
       (imprint_len == 0 || (imprint != nullptr && std::memcmp(imprint, ASN1_STRING_get0_data(msg), imprint_len) == 0));
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_TS, TS_R_MESSAGE_IMPRINT_MISMATCH, false);
  return true;
}

bool ts_check_nonces(const ASN1_INTEGER *nonce, const TS_TST_INFO *tst) {
  // Called when the client asked for a nonce check, so a token without one fails just like a
  // different one, though under its own reason.
  KRVN_RAISE_RETURN_IF(tst->nonce == nullptr, ERR_LIB_TS, TS_R_NONCE_NOT_RETURNED, false);
  KRVN_RAISE_RETURN_IF(nonce == nullptr || ASN1_INTEGER_cmp(nonce, tst->nonce) != 0, ERR_LIB_TS, TS_R_NONCE_MISMATCH,
                       false);
  return true;
}

// The name is the signer's subject or one of its subject alternative names.
bool ts_check_signer_name(GENERAL_NAME *name, const X509 *signer) {
  if (name->type == GEN_DIRNAME && X509_NAME_compare(name->d.dirn, X509_get0_subject_name(signer)) == 0) return true;
  bool found = false;
  // The search resumes after the index last found, starting from -1, so a certificate with several
  // such extensions has them all tried. An extension that does not decode gives no names and the
  // loop moves on.
  for (int idx = -1; !found && (idx = X509_find_ext_by_nid(signer, kNidSubjectAltName, idx)) >= 0;) {
    GENERAL_NAMES *names = static_cast<GENERAL_NAMES *>(X509V3_EXT_d2i(X509_ext_at(signer, idx)));
    for (int i = 0; !found && i < sk_GENERAL_NAME_num(names); ++i)
      found = GENERAL_NAME_cmp(sk_GENERAL_NAME_value(names, i), name) == 0;
    sk_GENERAL_NAME_pop_free(names, GENERAL_NAME_free);
  }
  return found;
}

// The working values of the token checks, released in every case.
struct TokenParts {
  // Holds a reference of its own from TS_RESP_verify_signature; it stays null when the signature
  // was not checked.
  X509 *signer = nullptr;
  X509_ALGOR *md_alg = nullptr;
  unsigned char *imprint = nullptr;
  unsigned imprint_len = 0;
  ~TokenParts() {
    X509_free(signer);
    X509_ALGOR_free(md_alg);
    KRVN_free(imprint);
  }
};

bool check_token(TS_VERIFY_CTX *ctx, PKCS7 *token, TS_TST_INFO *tst, TokenParts *parts) {
  unsigned flags = ctx->flags;
  // The name checks below need the signer, which comes from the signature check alone. Asking for
  // either name check therefore turns the signature check on; without it parts->signer would be
  // null there.
  if (((flags & TS_VFY_SIGNER) != 0 && tst->tsa != nullptr) || (flags & TS_VFY_TSA_NAME) != 0)
    flags |= TS_VFY_SIGNATURE;
  if ((flags & TS_VFY_SIGNATURE) != 0 && TS_RESP_verify_signature(token, ctx->certs, ctx->store, &parts->signer) == 0)
    return false;
  KRVN_RAISE_RETURN_IF((flags & TS_VFY_VERSION) != 0 && TS_TST_INFO_get_version(tst) != 1, ERR_LIB_TS,
                       TS_R_UNSUPPORTED_VERSION, false);
  // A policy check without an expected policy counts as a mismatch, not as a check to skip.
  KRVN_RAISE_RETURN_IF((flags & TS_VFY_POLICY) != 0 &&
                           (ctx->policy == nullptr || tst->policy_id == nullptr || OBJ_cmp(ctx->policy, tst->policy_id) != 0),
                       ERR_LIB_TS, TS_R_POLICY_MISMATCH, false);
  if ((flags & TS_VFY_IMPRINT) != 0 && !ts_check_imprints(ctx->md_alg, ctx->imprint, ctx->imprint_len, tst))
    return false;
  // Uses the algorithm and imprint computed from the data in place of the ones stored in the
  // context, so this check and the imprint check above can both be requested.
  if ((flags & TS_VFY_DATA) != 0 &&
      (!ts_compute_imprint(ctx->data, tst, &parts->md_alg, &parts->imprint, &parts->imprint_len) ||
       !ts_check_imprints(parts->md_alg, parts->imprint, parts->imprint_len, tst)))
    return false;
  if ((flags & TS_VFY_NONCE) != 0 && !ts_check_nonces(ctx->nonce, tst)) return false;
  // A token that names no authority passes this check, whereas the next one compares the name the
  // client expects and fails when none was given.
  KRVN_RAISE_RETURN_IF((flags & TS_VFY_SIGNER) != 0 && tst->tsa != nullptr && !ts_check_signer_name(tst->tsa, parts->signer),
                       ERR_LIB_TS, TS_R_TSA_NAME_MISMATCH, false);
  KRVN_RAISE_RETURN_IF((flags & TS_VFY_TSA_NAME) != 0 &&
                           (ctx->tsa_name == nullptr || !ts_check_signer_name(ctx->tsa_name, parts->signer)),
                       ERR_LIB_TS, TS_R_TSA_UNTRUSTED, false);
  return true;
}

int int_ts_RESP_verify_token(TS_VERIFY_CTX *ctx, PKCS7 *token, TS_TST_INFO *tst) {
  TokenParts parts;
  return check_token(ctx, token, tst, &parts) ? 1 : 0;
}

}  // namespace

extern "C" {

// Checks form before trust: signed content, one signer info, content present. Then come the chain,
// the ESS binding and the signature itself. The caller gets a reference to the signer in
// *signer_out, which is left untouched on failure.
int TS_RESP_verify_signature(PKCS7 *token, KORVANE_STACK_OF(X509) *certs, X509_STORE *store, X509 **signer_out) {
  KRVN_RAISE_RETURN_IF(token == nullptr, ERR_LIB_TS, TS_R_INVALID_NULL_POINTER, 0);
  KRVN_RAISE_RETURN_IF(!PKCS7_type_is_signed(token), ERR_LIB_TS, TS_R_WRONG_CONTENT_TYPE, 0);
  KORVANE_STACK_OF(PKCS7_SIGNER_INFO) *infos = PKCS7_get_signer_info(token);
  KRVN_RAISE_RETURN_IF(infos == nullptr || sk_PKCS7_SIGNER_INFO_num(infos) != 1, ERR_LIB_TS,
                       TS_R_THERE_MUST_BE_ONE_SIGNER, 0);
  KRVN_RAISE_RETURN_IF(PKCS7_get_detached(token) != 0, ERR_LIB_TS, TS_R_NO_CONTENT, 0);
  PKCS7_SIGNER_INFO *si = sk_PKCS7_SIGNER_INFO_value(infos, 0);
  SignatureParts parts;
  // The signer is looked up among the caller's certificates and those in the token, so a token
  // made without certificates needs certs to contain it.
  parts.signers = PKCS7_get0_signers(token, certs, 0);
  if (sk_X509_num(parts.signers) != 1) return 0;
  X509 *signer = sk_X509_value(parts.signers, 0);
  if (!untrusted_list(certs, token->d.sign->cert, &parts.untrusted)) return 0;
  if (!ts_verify_cert(store, parts.untrusted, signer, &parts.chain)) return 0;
  // Needs the chain built one step before, since the attributes are compared with the certificates
  // actually used.
  if (!check_ess(si, parts.chain)) return 0;
  if ((parts.content = PKCS7_dataInit(token, nullptr)) == nullptr) return 0;
  // Must come before PKCS7_signatureVerify, which takes the finished digest from this chain.
  read_to_end(parts.content);
  KRVN_RAISE_RETURN_IF(PKCS7_signatureVerify(parts.content, token, si, signer) <= 0, ERR_LIB_TS,
                       TS_R_SIGNATURE_FAILURE, 0);
  if (signer_out != nullptr) {
    // The signer is borrowed from the lists, so the caller needs a reference that lasts after the
    // token is freed.
    if (X509_add_ref(signer) == 0) return 0;
    *signer_out = signer;
  }
  return 1;
}

int TS_RESP_verify_response(TS_VERIFY_CTX *ctx, TS_RESP *response) {
  // The status comes first because a refused request carries no token; its error then names the
  // refusal instead of a missing token.
  if (ts_check_status_info(response) == 0) return 0;
  // Only a response made in memory can grant without token information:
  // there is nothing to check, so it is no time stamp.
  KRVN_RAISE_RETURN_IF(response->token == nullptr || response->tst_info == nullptr, ERR_LIB_TS,
                       TS_R_NO_TIME_STAMP_TOKEN, 0);
  return int_ts_RESP_verify_token(ctx, response->token, response->tst_info);
}

int TS_RESP_verify_token(TS_VERIFY_CTX *ctx, PKCS7 *token) {
  // For a token without its response: the token information is decoded from the token's own
  // content. This function owns the decoded object and frees it whatever the checks return.
  TS_TST_INFO *tst = PKCS7_to_TS_TST_INFO(token);
  if (tst == nullptr) return 0;
  const int ret = int_ts_RESP_verify_token(ctx, token, tst);
  TS_TST_INFO_free(tst);
  return ret;
}

}  // extern "C"

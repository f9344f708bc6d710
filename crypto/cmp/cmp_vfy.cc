// Checking what arrives before it is used: the sender, the protection (the
// password-based MAC, or a signature whose certificate is searched for
// among the message's extra certificates, the untrusted ones and the trust
// store, optionally trusting an ip's self-issued extra certificates), the
// version, body type, transaction ID and nonces, then the transaction state
// taken over; and the server's check of a request's proof of possession.
#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_purpose.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// KRVN_CMP_validate_msg switches on these two algorithm ids. The first leads to the MAC check and
// the second is refused as unsupported, while any other id goes on to signature verification.
constexpr int kNidPasswordBasedMac = 782;
constexpr int kNidDhBasedMac = 783;
// Going over this limit draws a warning and nothing else: with 10 extraCerts nothing is logged,
// with 11 a line is logged and all of them are still used.
constexpr int kManyExtraCerts = 10;

using Bio = krvn::Owned<BIO, BIO_free_all>;
using Cert = krvn::Owned<X509, X509_free>;
using Store = krvn::Owned<X509_STORE, X509_STORE_free>;
using StoreCtx = krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
using BitString = krvn::Owned<ASN1_BIT_STRING, ASN1_BIT_STRING_free>;
// Owned takes its deleter as a template argument, and this wrapper gives KRVN_free the char *
// signature that Text needs.
void free_text(char *s) { KRVN_free(s); }
using Text = krvn::Owned<char, free_text>;
using krvn::cmp::Certs;

// A log line under the calling function's name.
#define VFY_LOG(level, ctx, ...) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), __func__, KRVN_FILE, __LINE__, #level, __VA_ARGS__)

// The null buffer and zero size make X509_NAME_oneline allocate the string, which Text then frees.
// A null name gives an empty Text, so callers test the result or supply a fallback.
Text oneline(const X509_NAME *name) { return Text(name != nullptr ? X509_NAME_oneline(name, nullptr, 0) : nullptr); }
// A null string gives an empty Text. check_msg_find_cert relies on this to tell a message without
// senderKID from one that has it.
Text hex_of(const ASN1_OCTET_STRING *s) {
  return Text(s != nullptr ? KORVANE_buf2hexstr(s->data, s->length) : nullptr);
}

// add_pbm_caPubs reads the body of all four types through value.ip, so a type may join this list
// only if its body has that same structure with a caPubs member.
bool carries_caPubs(int type) {
  return type == KRVN_CMP_PKIBODY_IP || type == KRVN_CMP_PKIBODY_CP || type == KRVN_CMP_PKIBODY_KUP ||
         type == KRVN_CMP_PKIBODY_CCP;
}

// The shared secret vouches for the CA certificates a MAC-protected
// response brings, so they become trust anchors.
int add_pbm_caPubs(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  // Having nothing to add, or no store to add it to, counts as success. Returning 0 here would
  // make the caller reject a message whose MAC is correct.
  if (!carries_caPubs(KRVN_CMP_MSG_get_bodytype(msg)) || ctx->trustedStore == nullptr) return 1;
  // The final 0 takes all of caPubs, whereas check_cert_path_3gpp passes 1 to take the self-issued
  // certificates alone.
  return krvn_cmp_X509_STORE_add1_certs(ctx->trustedStore, msg->body->value.ip->caPubs, 0);
}

// Checks the key usage, then the public key, then the signature. A failure at any of the three
// falls through to one common ending, which raises the general validation error and attaches a
// short print of the certificate.
int verify_signature(const KRVN_CMP_CTX *cmp_ctx, const KRVN_CMP_MSG *msg, X509 *cert) {
  if (cmp_ctx == nullptr || msg == nullptr || cert == nullptr) return 0;
  Bio bio(BIO_new(BIO_s_mem()));
  // With ignore_keyusage set the certificate may sign messages whatever its key usage says.
  // Otherwise the digitalSignature bit must be present before the key is even fetched.
  if (cmp_ctx->ignore_keyusage == 0 && (X509_key_usage_bits(cert) & KU_DIGITAL_SIGNATURE) == 0) {
    ERR_raise(ERR_LIB_CMP, CMP_R_MISSING_KEY_USAGE_DIGITALSIGNATURE);
  } else if (EVP_PKEY *pubkey = X509_get0_public_key(cert); pubkey == nullptr) {
    ERR_raise(ERR_LIB_CMP, CMP_R_FAILED_EXTRACTING_PUBKEY);
  } else {
    // The signature covers the header and the body encoded together as one structure. The
    // protection value and the extraCerts lie outside it, so a valid signature says nothing about
    // the extraCerts.
    KRVN_CMP_PROTECTEDPART part = {msg->header, msg->body};
    // A result above 0 is the one success. Zero for a mismatch and negative values for errors both
    // go on to the error report below.
    if (ASN1_item_verify_ex(KRVN_CMP_PROTECTEDPART_it(), msg->header->protectionAlg, msg->protection, &part,
                            nullptr, pubkey, cmp_ctx->libctx, cmp_ctx->propq) > 0)
      return 1;
  }
  // The certificate is printed before the error is raised, so the validation error is the newest
  // entry when the text is attached to it. If the memory bio could not be made, the report lacks
  // the text but the result is the same.
  const bool printed = bio && krvn_x509_print_ex_brief(bio.get(), cert, X509_FLAG_NO_EXTENSIONS) != 0;
  ERR_raise(ERR_LIB_CMP, CMP_R_ERROR_VALIDATING_SIGNATURE);
  if (printed) ERR_add_error_mem_bio("\n", bio.get());
  return 0;
}

// Compares a name with the expected one and logs the outcome. cert_acceptable uses it for the
// certificate subject against the sender field, and krvn_cmp_msg_check_update for the sender field
// against the expected sender; the latter passes false for log_success and so stays silent on a
// match.
int check_name(const KRVN_CMP_CTX *ctx, bool log_success, const char *actual_desc, const X509_NAME *actual_name,
               const char *expect_desc, const X509_NAME *expect_name) {
  // No expected name means no constraint, so this passes even if the actual name is missing. The
  // order of the two null tests matters for that.
  if (expect_name == nullptr) return 1;
  if (actual_name == nullptr) {
    VFY_LOG(WARNING, ctx, "missing %s", actual_desc);
    return 0;
  }
  const Text expected = oneline(expect_name);
  // The decision rests on comparing the names themselves. The one-line strings serve the log, so
  // failing to allocate one cannot change the result.
  if (X509_NAME_compare(actual_name, expect_name) == 0) {
    if (log_success) VFY_LOG(INFO, ctx, " %s matches %s: %s", actual_desc, expect_desc, expected.get());
    return 1;
  }
  const Text actual = oneline(actual_name);
  VFY_LOG(INFO, ctx, " actual name in %s = %s", actual_desc, actual.get());
  VFY_LOG(INFO, ctx, " does not match %s = %s", expect_desc, expected.get());
  return 0;
}

// The senderKID is optional in a message: without it any certificate passes. Once it is given, a
// certificate without a Subject Key Identifier is refused, just like one with a different
// identifier.
int check_kid(const KRVN_CMP_CTX *ctx, X509 *cert, const ASN1_OCTET_STRING *skid) {
  if (skid == nullptr) return 1;
  const ASN1_OCTET_STRING *ckid = X509_get0_subject_key_id(cert);
  if (ckid == nullptr) {
    VFY_LOG(WARNING, ctx, "missing Subject Key Identifier in certificate");
    return 0;
  }
  const Text wanted = hex_of(skid);
  if (ASN1_OCTET_STRING_cmp(ckid, skid) == 0) {
    VFY_LOG(INFO, ctx, " subjectKID matches senderKID: %s", wanted.get());
    return 1;
  }
  const Text got = hex_of(ckid);
  VFY_LOG(INFO, ctx, " cert Subject Key Identifier = %s", got.get());
  VFY_LOG(INFO, ctx, " does not match senderKID    = %s", wanted.get());
  return 0;
}

// Compares certificates by content instead of by pointer, since the same certificate may be held
// as separate objects in the message and in the context's lists.
bool already_checked(const X509 *cert, const KORVANE_STACK_OF(X509) *certs) {
  // A null list reports -1 entries, so i starts at -2 and the loop is skipped. Callers can
  // therefore pass nullptr for a list they do not have.
  for (int i = sk_X509_num(certs) - 1; i >= 0; i--)
    if (X509_compare_certs(sk_X509_value(certs, i), cert) == 0) return true;
  return false;
}

// Outside its validity a candidate is refused only when the trust store's
// verification callback, asked as a chain check would, refuses it.
int time_accepted(const KRVN_CMP_CTX *ctx, X509 *cert, int time_cmp) {
  X509_STORE *store = ctx->trustedStore;
  X509_STORE_CTX_verify_cb cb = store != nullptr ? X509_STORE_get_verify_cb(store) : nullptr;
  // Without a store, or without a callback on it, nobody can overrule the dates and the candidate
  // is refused.
  if (cb == nullptr) return 0;
  StoreCtx csc(X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq));
  if (!csc || X509_STORE_CTX_init(csc.get(), store, cert, nullptr) == 0) return 0;
  // The callback finds its error code and certificate in this context, so both are set first. A
  // positive time_cmp stands for expired and a negative one for not yet valid.
  X509_STORE_CTX_set_error_code(csc.get(), time_cmp > 0 ? X509_V_ERR_CERT_HAS_EXPIRED : X509_V_ERR_CERT_NOT_YET_VALID);
  X509_STORE_CTX_set_current_cert(csc.get(), cert);
  // The 0 tells the callback that a check has failed, and an answer above 0 overrides that
  // failure.
  return krvn_call(cb, 0, csc.get()) > 0 ? 1 : 0;
}

// Decides whether a certificate fits the message: not tried before, dates, subject, key
// identifier, extensions, and the signature last because it costs the most. It does not ask
// whether the certificate is trusted; callers follow it with check_cert_path or
// check_cert_path_3gpp.
int cert_acceptable(const KRVN_CMP_CTX *ctx, const char *desc1, const char *desc2, X509 *cert,
                    const KORVANE_STACK_OF(X509) *already_checked1, const KORVANE_STACK_OF(X509) *already_checked2,
                    const KRVN_CMP_MSG *msg) {
  const X509_VERIFY_PARAM *vpm = ctx->trustedStore != nullptr ? X509_STORE_get0_param(ctx->trustedStore) : nullptr;
  // This result shapes the log lines and has no say in whether the certificate is accepted.
  const bool self_issued = X509_check_issuer_of(cert, cert) == X509_V_OK;
  VFY_LOG(INFO, ctx, " considering %s%s %s with..", self_issued ? "self-issued " : "", desc1, desc2);
  const Text subject = oneline(X509_get0_subject_name(cert));
  VFY_LOG(INFO, ctx, "  subject = %s", subject.get());
  if (!self_issued) {
    const Text issuer = oneline(X509_get0_issuer_name(cert));
    VFY_LOG(INFO, ctx, "  issuer  = %s", issuer.get());
  }
  // The two lists are those searched in earlier rounds. Skipping their members avoids verifying
  // the same signature again when a certificate sits in several lists.
  if (already_checked(cert, already_checked1) || already_checked(cert, already_checked2)) {
    VFY_LOG(INFO, ctx, " cert has already been checked");
    return 0;
  }
  const int time_cmp = X509_cmp_timeframe(vpm, X509_get0_notBefore(cert), X509_get0_notAfter(cert));
  if (time_cmp != 0) {
    VFY_LOG(WARNING, ctx, time_cmp > 0 ? "cert has expired" : "cert is not yet valid");
    // The quiet search leaves the time to the chain validation.
    if (ctx->log_cb != nullptr && time_accepted(ctx, cert, time_cmp) == 0) return 0;
  }
  // directoryName is a member of a union and is read here without a test. check_msg_find_cert has
  // already made sure that the sender exists and is of type GEN_DIRNAME.
  if (check_name(ctx, true, "cert subject", X509_get0_subject_name(cert), "sender field",
                 msg->header->sender->d.directoryName) == 0)
    return 0;
  if (check_kid(ctx, cert, msg->header->senderKID) == 0) return 0;
  // A certificate whose extensions cannot be processed is refused before verify_signature consults
  // its key usage.
  if (krvn_x509v3_cache_extensions(cert) == 0) {
    VFY_LOG(WARNING, ctx, "cert appears to be invalid");
    return 0;
  }
  if (verify_signature(ctx, msg, cert) == 0) {
    VFY_LOG(WARNING, ctx, "msg signature verification failed");
    return 0;
  }
  VFY_LOG(INFO, ctx, " cert seems acceptable");
  return 1;
}

// Reached after the signature has been verified, so the warning tells the reader of the log that
// the signer is known but trust in it could not be established.
int check_cert_path(const KRVN_CMP_CTX *ctx, X509_STORE *store, X509 *scrt) {
  if (KRVN_CMP_validate_cert_path(ctx, store, scrt) != 0) return 1;
  VFY_LOG(WARNING, ctx, "msg signature validates but cert path validation failed");
  return 0;
}

// The exceptional mode of 3GPP enrolment: an ip's self-issued extraCerts
// are trusted for its signer, and then the enrolled certificate must chain
// to them as well.
int check_cert_path_3gpp(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg, X509 *scrt) {
  // The mode has to be switched on in the context; otherwise the extraCerts are never treated as
  // anchors.
  if (ctx->trust_3gpp_extraCerts == 0) return 0;
  // A temporary store keeps the message's own certificates out of ctx->trustedStore. It goes away
  // on return, so this trust does not outlast the check.
  Store store(X509_STORE_new());
  if (!store || krvn_cmp_X509_STORE_add1_certs(store.get(), msg->extraCerts, 1) == 0) return 0;
  if (KRVN_CMP_validate_cert_path(ctx, store.get(), scrt) == 0) {
    VFY_LOG(WARNING, ctx, "also exceptional 3GPP mode cert path validation failed");
    return 0;
  }
  // Only an ip has an enrolled certificate to hold to the same anchors.
  if (KRVN_CMP_MSG_get_bodytype(msg) != KRVN_CMP_PKIBODY_IP) return 0;
  // Index 0 picks the first response, which is the one whose certificate is checked. The response
  // is borrowed from the message, while the certificate taken from it is owned and freed by Cert.
  const KRVN_CMP_CERTRESPONSE *crep = krvn_cmp_certrepmessage_get0_certresponse(msg->body->value.ip, 0);
  Cert enrolled(krvn_cmp_certresponse_get1_cert(ctx, crep));
  // If no enrolled certificate can be obtained the whole check fails, even though the signer's own
  // path was valid.
  return enrolled && KRVN_CMP_validate_cert_path(ctx, store.get(), enrolled.get()) != 0 ? 1 : 0;
}

// Tries the certificate cached from an earlier message. Both lists of checked certificates are
// null so that it is not skipped, and the ordinary trust store is asked before the 3GPP exception.
int check_msg_given_cert(const KRVN_CMP_CTX *ctx, X509 *cert, const KRVN_CMP_MSG *msg) {
  return cert_acceptable(ctx, "previously validated", "sender cert", cert, nullptr, nullptr, msg) != 0 &&
                 (check_cert_path(ctx, ctx->trustedStore, cert) != 0 || check_cert_path_3gpp(ctx, msg, cert) != 0)
             ? 1
             : 0;
}

// Walks one list and stops at the first certificate that both fits the message and has a valid
// path. That certificate is cached in the context for the messages that follow.
int check_msg_with_certs(KRVN_CMP_CTX *ctx, const KORVANE_STACK_OF(X509) *certs, const char *desc,
                         const KORVANE_STACK_OF(X509) *already_checked1,
                         const KORVANE_STACK_OF(X509) *already_checked2, const KRVN_CMP_MSG *msg, bool mode_3gpp) {
  if (sk_X509_num(certs) <= 0) {
    VFY_LOG(WARNING, ctx, "no %s", desc);
    return 0;
  }
  int n_acceptable = 0;
  for (int i = 0; i < sk_X509_num(certs); i++) {
    X509 *cert = sk_X509_value(certs, i);
    // A null entry ends the search of this list with failure instead of being skipped.
    if (cert == nullptr) return 0;
    if (cert_acceptable(ctx, "cert from", desc, cert, already_checked1, already_checked2, msg) == 0) continue;
    n_acceptable++;
    const int valid =
        mode_3gpp ? check_cert_path_3gpp(ctx, msg, cert) : check_cert_path(ctx, ctx->trustedStore, cert);
    // The result of caching is returned as it stands, so a failure to store the certificate counts
    // as not found.
    if (valid != 0) return krvn_cmp_ctx_set1_validatedSrvCert(ctx, cert);
  }
  // already_checked1 is null in the round over extraCerts alone, which limits this warning to that
  // round.
  if (already_checked1 == nullptr && n_acceptable == 0) VFY_LOG(WARNING, ctx, "no acceptable cert in extraCerts");
  return 0;
}

// One pass over the three sources in the order extraCerts, untrusted, trust store. For a message
// that does not qualify for 3GPP mode, the normal pass runs without an announcement and the 3GPP
// pass returns 0 at once.
int check_msg_all_certs(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg, bool mode_3gpp) {
  if (ctx->trust_3gpp_extraCerts != 0 && KRVN_CMP_MSG_get_bodytype(msg) == KRVN_CMP_PKIBODY_IP)
    VFY_LOG(INFO, ctx,
            mode_3gpp ? "normal mode failed; trying now 3GPP mode trusting extraCerts"
                      : "trying first normal mode using trust store");
  else if (mode_3gpp)
    return 0;
  // krvn_cmp_msg_check_update has put the extraCerts into ctx->untrusted as well, so the second
  // round is told to skip them. With 3 extraCerts and 5 other certificates, it walks 8 entries but
  // examines 5.
  if (check_msg_with_certs(ctx, msg->extraCerts, "extraCerts", nullptr, nullptr, msg, mode_3gpp) != 0 ||
      check_msg_with_certs(ctx, ctx->untrusted, "untrusted certs", msg->extraCerts, nullptr, msg, mode_3gpp) != 0)
    return 1;
  if (ctx->trustedStore == nullptr) {
    VFY_LOG(WARNING, ctx, mode_3gpp ? "no self-issued extraCerts" : "no trusted store");
    return 0;
  }
  // The list returned is owned by the caller, and Certs releases it after the search.
  const Certs trusted(X509_STORE_get1_all_certs(ctx->trustedStore));
  return check_msg_with_certs(ctx, trusted.get(), mode_3gpp ? "self-issued extraCerts" : "certs in trusted store",
                              msg->extraCerts, ctx->untrusted, msg, mode_3gpp);
}

// The 3GPP pass starts after the normal pass has failed with all three sources, so an ordinary
// path is preferred whenever there is one.
int search_all_certs(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  return check_msg_all_certs(ctx, msg, false) != 0 || check_msg_all_certs(ctx, msg, true) != 0 ? 1 : 0;
}

// Swaps the context's log callback out for the quiet search and back in
// on every way out.
class QuietLog {
 public:
  explicit QuietLog(KRVN_CMP_CTX *ctx) : ctx_(ctx), saved_(ctx->log_cb) { ctx->log_cb = nullptr; }
  // A copy would write the saved callback back a second time when it is destroyed, perhaps in the
  // middle of another quiet stretch.
  QuietLog(const QuietLog &) = delete;
  QuietLog &operator=(const QuietLog &) = delete;
  ~QuietLog() { restore(); }
  // May be called repeatedly: saved_ does not change after construction, so the destructor running
  // after an explicit call just writes the same value.
  void restore() { ctx_->log_cb = saved_; }

 private:
  KRVN_CMP_CTX *ctx_;
  KRVN_CMP_log_cb_t saved_;
};

// Finds a certificate that verifies the message, trying the cached one first and then all lists.
// The first search is silent and its errors are discarded on success. If it fails, the search is
// repeated with logging on to explain why.
int check_msg_find_cert(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  const GENERAL_NAME *sender = msg->header->sender;
  if (sender == nullptr || msg->body == nullptr) return 0;
  // This establishes what cert_acceptable relies on when it reads the sender as a directory name.
  KRVN_RAISE_RETURN_IF(sender->type != GEN_DIRNAME, ERR_LIB_CMP, CMP_R_SENDER_GENERALNAME_TYPE_NOT_SUPPORTED, 0);
  // Errors already waiting are printed while the log callback is still in place, before the mark
  // is set.
  KRVN_CMP_CTX_print_errors(ctx);
  // Candidates that do not fit leave errors behind. The mark lets a later success remove those and
  // nothing older.
  ERR_set_mark();
  QuietLog quiet(ctx);
  if (ctx->validatedSrvCert != nullptr) {
    // Held here: clearing the cache must not free what is checked again.
    Cert scrt(ctx->validatedSrvCert);
    // scrt wraps the cached pointer before it owns a reference. If taking one fails, release()
    // lets go without freeing, because the context still holds the certificate, and the search
    // goes on without trying it.
    if (X509_add_ref(scrt.get()) == 0) {
      scrt.release();
    } else {
      if (check_msg_given_cert(ctx, scrt.get(), msg) != 0) {
        quiet.restore();
        ERR_pop_to_mark();
        return 1;
      }
      // A cached certificate that no longer fits is forgotten, so that later messages do not try
      // it again.
      krvn_cmp_ctx_set1_validatedSrvCert(ctx, nullptr);
      VFY_LOG(INFO, ctx, "trying to verify msg signature with previously validated cert");
      // The result is dropped on purpose: the message can now be admitted through the full search
      // and not through this repeat.
      check_msg_given_cert(ctx, scrt.get(), msg);
    }
  }
  const int found = search_all_certs(ctx, msg);
  quiet.restore();
  if (found != 0) {
    ERR_pop_to_mark();
    return 1;
  }
  // Removes the mark but keeps the errors gathered since, as they explain the failure to the
  // caller.
  ERR_clear_last_mark();
  const Text sname = oneline(sender->d.directoryName);
  const Text skid = hex_of(msg->header->senderKID);
  // The repeated search exists for its log output, so it is skipped when nobody listens. Its
  // results are not used, and the function returns 0 either way.
  if (ctx->log_cb != nullptr) {
    VFY_LOG(INFO, ctx, "trying to verify msg signature with a valid cert that..");
    if (sname) VFY_LOG(INFO, ctx, "matches msg sender    = %s", sname.get());
    if (skid)
      VFY_LOG(INFO, ctx, "matches msg senderKID = %s", skid.get());
    else
      VFY_LOG(INFO, ctx, "while msg header does not contain senderKID");
    check_msg_all_certs(ctx, msg, false);
    check_msg_all_certs(ctx, msg, true);
  }
  // Raised after the repeated search, so that it is the newest error and the sender details below
  // are attached to it.
  ERR_raise(ERR_LIB_CMP, CMP_R_NO_SUITABLE_SENDER_CERT);
  if (sname) {
    ERR_add_error_txt(nullptr, "for msg sender name = ");
    ERR_add_error_txt(nullptr, sname.get());
  }
  if (skid) {
    ERR_add_error_txt(" and ", "for msg senderKID = ");
    ERR_add_error_txt(nullptr, skid.get());
  }
  return 0;
}

// Computes the MAC over the received message anew with the context's secret and compares it with
// the protection sent. A MAC that cannot be computed is reported in the same way as a wrong one.
int verify_PBMAC(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  const BitString computed(krvn_cmp_calc_protection(ctx, msg));
  const ASN1_BIT_STRING *got = msg->protection;
  // Type and length are compared first, so that the comparison reads got->length bytes that both
  // sides have. CRYPTO_memcmp takes the same time wherever the first difference lies, which tells
  // a sender nothing about how much of a guess was right.
  const bool valid = computed && got != nullptr && got->length >= 0 && computed->type == got->type &&
                     computed->length == got->length &&
                     CRYPTO_memcmp(computed->data, got->data, static_cast<size_t>(got->length)) == 0;
  KRVN_RAISE_RETURN_IF(!valid, ERR_LIB_CMP, CMP_R_WRONG_PBM_VALUE, 0);
  return 1;
}

// With no expected value anything is accepted, as at the start of a transaction. Once one is
// expected, a missing value fails just like a different one.
int check_transactionID_or_nonce(const ASN1_OCTET_STRING *expected, const ASN1_OCTET_STRING *actual, int reason) {
  if (expected == nullptr || (actual != nullptr && ASN1_OCTET_STRING_cmp(expected, actual) == 0)) return 1;
  const Text want = hex_of(expected);
  const Text got = hex_of(actual);
  // The error text shows "(none)" for a value absent from the message and "?" for one that could
  // not be turned into hex.
  ERR_raise_data(ERR_LIB_CMP, reason, "expected = %s, actual = %s", want ? want.get() : "?",
                 actual == nullptr ? "(none)" : got ? got.get() : "?");
  return 0;
}

// The response's recipient nonce answers the last request's sender nonce,
// or the first one of the transaction (a response to a resent request),
// though never for a pollRep.
int check_recipNonce(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  const ASN1_OCTET_STRING *nonce = msg->header->recipNonce;
  // The first comparison may raise a mismatch that the second one makes irrelevant. The mark
  // allows that error to be removed again.
  ERR_set_mark();
  if (check_transactionID_or_nonce(ctx->senderNonce, nonce, CMP_R_RECIPNONCE_UNMATCHED) != 0) {
    ERR_clear_last_mark();
    return 1;
  }
  // Say the first request carried nonce A and the latest one B: a response with B passes above and
  // one with A passes here, but a pollRep must carry B.
  if (ctx->first_senderNonce != nullptr && KRVN_CMP_MSG_get_bodytype(msg) != KRVN_CMP_PKIBODY_POLLREP &&
      check_transactionID_or_nonce(ctx->first_senderNonce, nonce, CMP_R_RECIPNONCE_UNMATCHED) != 0) {
    ERR_pop_to_mark();
    return 1;
  }
  ERR_clear_last_mark();
  return 0;
}

// Takes out again the first n certificates of the untrusted list.
void drop_front(KORVANE_STACK_OF(X509) *certs, int n) {
  // Relies on the certificates having been added with X509_ADD_FLAG_PREPEND, which puts them at
  // the front. Freeing each one gives back the reference taken by X509_ADD_FLAG_UP_REF.
  for (int i = 0; i < n; i++) X509_free(sk_X509_shift(certs));
}

}  // namespace

extern "C" {

// Builds and checks a chain from cert to an anchor in trusted_store. ctx->untrusted supplies
// possible intermediate certificates, which do not become trusted by being there.
int KRVN_CMP_validate_cert_path(const KRVN_CMP_CTX *ctx, X509_STORE *trusted_store, X509 *cert) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || cert == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(trusted_store == nullptr, ERR_LIB_CMP, CMP_R_MISSING_TRUST_STORE, 0);
  StoreCtx csc(X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq));
  const bool valid = csc && X509_STORE_CTX_init(csc.get(), trusted_store, cert, ctx->untrusted) != 0 &&
                     X509_verify_cert(csc.get()) > 0;
  // The reason is raised unless it is already the newest error, so that several failed candidates
  // in a row do not fill the queue with copies.
  if (!valid && ERR_GET_REASON(ERR_peek_last_error()) != CMP_R_POTENTIALLY_INVALID_CERTIFICATE)
    ERR_raise(ERR_LIB_CMP, CMP_R_POTENTIALLY_INVALID_CERTIFICATE);
  KRVN_CMP_CTX_print_errors(ctx);
  return valid ? 1 : 0;
}

// Checks the protection alone and picks the method by its algorithm: the shared secret for a MAC,
// else the pinned certificate if there is one, else a search for a trusted signer.
// krvn_cmp_msg_check_update does the remaining checks.
int KRVN_CMP_validate_msg(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg) {
  VFY_LOG(DEBUG, ctx, "validating CMP message");
  KRVN_RAISE_RETURN_IF(ctx == nullptr || msg == nullptr || msg->header == nullptr || msg->body == nullptr,
                       ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  const KRVN_CMP_PKIHEADER *hdr = msg->header;
  KRVN_RAISE_RETURN_IF(hdr->protectionAlg == nullptr || msg->protection == nullptr ||
                           msg->protection->data == nullptr,
                       ERR_LIB_CMP, CMP_R_MISSING_PROTECTION, 0);
  switch (krvn_cmp_hdr_get_protection_nid(hdr)) {
    case kNidPasswordBasedMac:
      if (ctx->secretValue == nullptr) {
        VFY_LOG(INFO, ctx, "no secret available for verifying PBM-based CMP message protection");
        KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_MISSING_SECRET, 0);
      }
      if (verify_PBMAC(ctx, msg) == 0) {
        VFY_LOG(WARNING, ctx, "verifying PBM-based CMP message protection failed");
        return 0;
      }
      // caPubs become trust anchors, so this must stay after the MAC check. The body type is
      // tested first because it decides which member of the body is read.
      if (KRVN_CMP_MSG_get_bodytype(msg) < 0 || add_pbm_caPubs(ctx, msg) == 0) return 0;
      VFY_LOG(DEBUG, ctx, "successfully validated PBM-based CMP message protection");
      return 1;
    case kNidDhBasedMac:
      KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_UNSUPPORTED_PROTECTION_ALG_DHBASEDMAC, 0);
    default:
      break;
  }
  // A pinned server certificate is the trust decision: no chain is asked.
  if (X509 *scrt = ctx->srvCert; scrt != nullptr) {
    if (verify_signature(ctx, msg, scrt) != 0) {
      VFY_LOG(DEBUG, ctx, "successfully validated signature-based CMP message protection using pinned server cert");
      return krvn_cmp_ctx_set1_validatedSrvCert(ctx, scrt);
    }
    VFY_LOG(WARNING, ctx, "CMP message signature verification failed");
    KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_SRVCERT_DOES_NOT_VALIDATE_MSG, 0);
  }
  // A context with a secret but no trust store can check MACs and has no anchors for signatures,
  // so it gets a clear error here. With neither of them the search still runs, since 3GPP mode
  // builds its own store.
  if (ctx->trustedStore == nullptr && ctx->secretValue != nullptr) {
    VFY_LOG(INFO, ctx,
            "no trust store nor pinned server cert available for verifying signature-based CMP message protection");
    KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_MISSING_TRUST_ANCHOR, 0);
  }
  if (check_msg_find_cert(ctx, msg) == 0) return 0;
  VFY_LOG(DEBUG, ctx, "successfully validated signature-based CMP message protection using trust store");
  return 1;
}

// Runs the checks from sender to nonces in order and writes the transaction ID and nonce into the
// context once they have all passed. The callback may admit a message whose protection is missing
// or fails to verify, but it cannot waive the later checks.
int krvn_cmp_msg_check_update(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg, KRVN_CMP_allow_unprotected_cb_t cb,
                              int cb_arg) {
  if (ctx == nullptr || msg == nullptr || msg->header == nullptr) return 0;
  const KRVN_CMP_PKIHEADER *hdr = msg->header;
  const X509_NAME *expected = ctx->expected_sender;
  // An explicitly expected sender takes precedence over the subject of the pinned certificate.
  // With neither of them set, any sender passes this step.
  if (expected == nullptr && ctx->srvCert != nullptr) expected = X509_get0_subject_name(ctx->srvCert);
  if (expected != nullptr) {
    KRVN_RAISE_RETURN_IF(hdr->sender == nullptr || hdr->sender->type != GEN_DIRNAME, ERR_LIB_CMP,
                         CMP_R_SENDER_GENERALNAME_TYPE_NOT_SUPPORTED, 0);
    const X509_NAME *sender = hdr->sender->d.directoryName;
    if (check_name(ctx, false, "sender DN field", sender, "expected sender", expected) == 0) {
      const Text name = oneline(sender);
      ERR_raise_data(ERR_LIB_CMP, CMP_R_UNEXPECTED_SENDER, "%s", name ? name.get() : "<unknown>");
      return 0;
    }
  }
  const int num_extra = sk_X509_num(msg->extraCerts);
  if (num_extra > kManyExtraCerts)
    VFY_LOG(WARNING, ctx, "received CMP message contains %d extraCerts", num_extra);
  // The list is created on demand, because the extraCerts need a place where chain building can
  // find them.
  if (ctx->untrusted == nullptr && (ctx->untrusted = sk_X509_new_null()) == nullptr) return 0;
  const int num_untrusted = sk_X509_num(ctx->untrusted);
  // This has to come before the validation, which draws on ctx->untrusted both for the signer and
  // for intermediates.
  const bool cached = num_extra <= 0 || X509_add_certs(ctx->untrusted, msg->extraCerts,
                                                       X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP |
                                                           X509_ADD_FLAG_PREPEND) != 0;
  // The number is measured and not taken from num_extra, because duplicates are left out. With 5
  // certificates held and 3 received, one of them known already, the list grows to 7 and 2 were
  // added.
  const int num_added = sk_X509_num(ctx->untrusted) - num_untrusted;
  if (!cached) {
    // A failure part of the way through may have added some certificates, and these are taken out
    // again.
    drop_front(ctx->untrusted, num_added);
    return 0;
  }
  const bool protected_msg = hdr->protectionAlg != nullptr;
  bool admitted;
  if (protected_msg)
    admitted = KRVN_CMP_validate_msg(ctx, msg) != 0 || (cb != nullptr && krvn_call(cb, ctx, msg, 1, cb_arg) > 0);
  else
    admitted = cb != nullptr && krvn_call(cb, ctx, msg, 0, cb_arg) > 0;
  // Done before the verdict is acted on, so the list goes back to its earlier content for admitted
  // and refused messages alike.
  if (ctx->no_cache_extraCerts != 0) drop_front(ctx->untrusted, num_added);
  KRVN_RAISE_RETURN_IF(!admitted, ERR_LIB_CMP,
                       protected_msg ? CMP_R_ERROR_VALIDATING_PROTECTION : CMP_R_MISSING_PROTECTION, 0);
  const int pvno = krvn_cmp_hdr_get_pvno(hdr);
  KRVN_RAISE_RETURN_IF(pvno != 2 && pvno != 3, ERR_LIB_CMP, CMP_R_UNEXPECTED_PVNO, 0);
  KRVN_RAISE_RETURN_IF(KRVN_CMP_MSG_get_bodytype(msg) < 0, ERR_LIB_CMP, CMP_R_PKIBODY_ERROR, 0);
  if (check_transactionID_or_nonce(ctx->transactionID, hdr->transactionID, CMP_R_TRANSACTIONID_UNMATCHED) == 0 ||
      check_recipNonce(ctx, msg) == 0)
    return 0;
  // The first message of a transaction fixes the ID when the context has none. From then on the
  // comparison above holds later messages to it.
  if (ctx->transactionID == nullptr && KRVN_CMP_CTX_set1_transactionID(ctx, hdr->transactionID) == 0) return 0;
  // The sender nonce of this message becomes the recipient nonce held in the context, which has to
  // answer it in the next message.
  if (krvn_cmp_ctx_set1_recipNonce(ctx, hdr->senderNonce) == 0) return 0;
  if (krvn_cmp_hdr_get_protection_nid(hdr) == kNidPasswordBasedMac && add_pbm_caPubs(ctx, msg) == 0) return 0;
  return 1;
}

// Checks that the requester holds the private key for the public key it wants certified. ctx may
// be null, in which case the library context and the property query are null too.
int krvn_cmp_verify_popo(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *msg, int accept_RAVerified) {
  if (msg == nullptr || msg->body == nullptr) return 0;
  KRVN_LIB_CTX *libctx = ctx != nullptr ? ctx->libctx : nullptr;
  const char *propq = ctx != nullptr ? ctx->propq : nullptr;
  switch (msg->body->type) {
    case KRVN_CMP_PKIBODY_IR:
    case KRVN_CMP_PKIBODY_CR:
    case KRVN_CMP_PKIBODY_KUR:
      // The three request types share one structure, read through value.ir. Index 0 means that the
      // first request in the message is the one checked.
      return KRVN_CRMF_MSGS_verify_popo(msg->body->value.ir, 0, accept_RAVerified, libctx, propq) != 0 ? 1 : 0;
    case KRVN_CMP_PKIBODY_P10CR: {
      X509_REQ *req = msg->body->value.p10cr;
      // A PKCS#10 request is signed with its own key, so verifying it against the key it contains
      // is the proof. accept_RAVerified has no effect on this branch.
      KRVN_RAISE_RETURN_IF(X509_REQ_verify_ex(req, X509_REQ_get0_pubkey(req), libctx, propq) <= 0, ERR_LIB_CMP,
                           CMP_R_REQUEST_NOT_ACCEPTED, 0);
      return 1;
    }
    default:
      KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_PKIBODY_ERROR, 0);
  }
}

}  // extern "C"

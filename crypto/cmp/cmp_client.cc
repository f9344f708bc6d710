// The CMP client: one exchange is sending a request, receiving and checking
// the response and taking over its state; a transaction chains exchanges
// (polling while the server asks to wait, the closing certConf or error)
// under one total deadline kept in the context, so that a transaction left
// waiting by the non-blocking call can be continued later.
#include <climits>
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/time.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

using Msg = krvn::Owned<KRVN_CMP_MSG, KRVN_CMP_MSG_free>;
using Pkisi = krvn::Owned<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
using StoreCtx = krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
using krvn::cmp::Certs;
// Frees the strings as well as the list. The owner type takes a deleter with one argument, so the
// two-argument stack function needs this wrapper.
void free_text_list(KRVN_CMP_PKIFREETEXT *list) { sk_ASN1_UTF8STRING_pop_free(list, ASN1_UTF8STRING_free); }
using TextList = krvn::Owned<KRVN_CMP_PKIFREETEXT, free_text_list>;
using Text = krvn::OwnedBytes<char>;

// Used for both the rendered status and the reason text of a polling response; longer text is cut
// rather than refused.
constexpr size_t kStatusBufferSize = 1024;
constexpr size_t kJoinedDetailsMax = 1023;
// A pause in milliseconds must fit 32 bits.
constexpr int64_t kMaxSleepCheckAfter = 4294967;
// The largest value of a 32-bit int. The non-blocking call hands checkAfter to the application
// through an int pointer, so a larger value could not be returned.
constexpr int64_t kMaxCheckAfter = 2147483647;
// One below the largest 32-bit int, so that the time left can be stored in the int msg_timeout.
constexpr int64_t kMaxTimeLeft = 2147483646;
// Polling stops this long before the deadline, to leave time for the answer.
constexpr int64_t kPollMargin = 2;
// Requests built from certificate request messages use this identifier, and the response entry is
// looked up by it.
constexpr int kCrmfRequestId = 0;
// A PKCS #10 request carries no identifier, so any entry is taken and cert_response then adopts
// the identifier found in the response.
constexpr int kAnyRequestId = -1;
// Every other flag is cleared before the new certificate is verified, so settings of the store
// such as CRL checking do not apply to that verification.
constexpr unsigned long kKeptVerifyFlags =
    X509_V_FLAG_USE_CHECK_TIME | X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_POLICY_CHECK;

// The level is used twice, pasted into the constant's name and turned into text: ERR gives
// KRVN_CMP_LOG_ERR and "ERR". It must therefore be written as a bare word and not passed in a
// variable.
#define CLIENT_LOG(level, ctx, ...) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), __func__, KRVN_FILE, __LINE__, #level, __VA_ARGS__)
// Lets a helper log under another function's name, as check_revocation does for
// KRVN_CMP_exec_RR_ses.
#define CLIENT_LOG_AS(func, level, ctx, ...) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), (func), KRVN_FILE, __LINE__, #level, __VA_ARGS__)

int64_t now_seconds() { return static_cast<int64_t>(rt_time(nullptr)); }

// These three body types share one content structure, so callers may read any of them through
// value.ip. The ccp body has the same structure but is not handled by this client and gives false.
bool is_certrep(int type) {
  return type == KRVN_CMP_PKIBODY_IP || type == KRVN_CMP_PKIBODY_CP || type == KRVN_CMP_PKIBODY_KUP;
}

const char *type_name(int type) { return krvn_cmp_bodytype_to_string(type); }

// The one-line subject of a certificate, or null.
Text subject_line(const X509 *cert) { return Text(X509_NAME_oneline(X509_get0_subject_name(cert), nullptr, 0)); }

// The strings of a free-text list joined with ", ", cut to at most max
// characters; an empty text for none.
bool join_texts(const KRVN_CMP_PKIFREETEXT *list, size_t max, char *out, size_t outsize) {
  // Without room for even the terminating zero nothing may be written, so the buffer is left
  // untouched.
  if (outsize == 0) return false;
  out[0] = '\0';
  size_t len = 0;
  // One byte is held back for the zero, whatever max says. With max 1023 and a buffer of 1024 the
  // limit is 1023.
  const size_t limit = max < outsize - 1 ? max : outsize - 1;
  for (int i = 0; i < sk_ASN1_UTF8STRING_num(list); i++) {
    const ASN1_UTF8STRING *s = sk_ASN1_UTF8STRING_value(list, i);
    const char *sep = i > 0 ? ", " : "";
    // The limit applies to separators too, so a cut can fall inside one. The strings "ab" and "cd"
    // with a limit of 5 give "ab, c".
    for (const char *p = sep; *p != '\0' && len < limit; p++) out[len++] = *p;
    const unsigned char *data = ASN1_STRING_get0_data(s);
    for (int j = 0; j < ASN1_STRING_length(s) && len < limit; j++) out[len++] = static_cast<char>(data[j]);
  }
  out[len] = '\0';
  return true;
}

// Adds the rendering of the context's last status to the newest error.
void add_status_data(const KRVN_CMP_CTX *ctx) {
  char buf[kStatusBufferSize];
  // The text is attached to the error raised last, so callers must raise their error before
  // calling this. If rendering fails, the error simply stays without the extra text.
  if (KRVN_CMP_CTX_snprint_PKIStatus(ctx, buf, sizeof buf) != nullptr) ERR_add_error_data(1, buf);
}

// The CertResponse of an ip, cp or kup for the request identifier, or null.
KRVN_CMP_CERTRESPONSE *certresponse_of(const KRVN_CMP_MSG *rep, int rid) {
  // Reading value.ip is right for a cp or kup as well, but the caller must have checked the body
  // type first.
  return krvn_cmp_certrepmessage_get0_certresponse(rep->body->value.ip, rid);
}

bool waits_for(const KRVN_CMP_MSG *rep, int rid) {
  const int type = KRVN_CMP_MSG_get_bodytype(rep);
  if (is_certrep(type)) {
    // A missing entry counts as not waiting, which leaves it to the later lookup to report the
    // problem.
    const KRVN_CMP_CERTRESPONSE *crep = certresponse_of(rep, rid);
    return crep != nullptr && krvn_cmp_pkisi_get_status(crep->status) == KRVN_CMP_PKISTATUS_waiting;
  }
  // A server may also delay any kind of response by sending an error message whose status is
  // waiting.
  return krvn_cmp_is_error_with_waiting(rep) != 0;
}

KRVN_CMP_MSG *transfer(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req) {
  // The application's own transport takes precedence over HTTP. Either way the caller owns the
  // returned message, and null means that the transfer failed.
  if (ctx->transfer_cb != nullptr) return krvn_call(ctx->transfer_cb, ctx, req);
  return KRVN_CMP_MSG_http_perform(ctx, req);
}

// Admits some unprotected or badly protected responses that can only end
// the transaction, when the application allows it.
int unprotected_exception(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *rep, int invalid_protection, int) {
  // The result has three values: 1 accepts the message despite its protection, 0 leaves it refused
  // and -1 reports that the message could not be judged.
  if (ctx == nullptr || rep == nullptr) return -1;
  if (ctx->unprotected_errors == 0) return 0;
  const char *what = nullptr;
  const int type = KRVN_CMP_MSG_get_bodytype(rep);
  switch (type) {
    case KRVN_CMP_PKIBODY_IP:
    case KRVN_CMP_PKIBODY_CP:
    case KRVN_CMP_PKIBODY_KUP: {
      // The decision rests on a single status, so a response with no entry or with several cannot
      // be judged.
      if (sk_KRVN_CMP_CERTRESPONSE_num(rep->body->value.ip->response) != 1) return -1;
      const KRVN_CMP_CERTRESPONSE *crep = sk_KRVN_CMP_CERTRESPONSE_value(rep->body->value.ip->response, 0);
      if (crep == nullptr) return -1;
      // Only a rejection is excused. A response that grants a certificate still needs valid
      // protection even when unprotected_errors is set.
      if (krvn_cmp_pkisi_get_status(crep->status) != KRVN_CMP_PKISTATUS_rejection) return 0;
      what = "CertRepMessage with rejection status";
      break;
    }
    case KRVN_CMP_PKIBODY_RP: {
      // An empty status list gives null here and ends as an error rather than as a refusal.
      const KRVN_CMP_PKISI *si = sk_KRVN_CMP_PKISI_value(rep->body->value.rp->status, 0);
      if (si == nullptr) return -1;
      if (krvn_cmp_pkisi_get_status(si) != KRVN_CMP_PKISTATUS_rejection) return 0;
      what = "revocation response message with rejection status";
      break;
    }
    case KRVN_CMP_PKIBODY_PKICONF:
      what = "PKI Confirmation message";
      break;
    case KRVN_CMP_PKIBODY_ERROR:
      what = "error response";
      break;
    default:
      // General responses and polling responses, among others, are not excused whatever the
      // application allows.
      return 0;
  }
  CLIENT_LOG(WARNING, ctx, "ignoring %s protection of %s", invalid_protection != 0 ? "invalid" : "missing", what);
  return 1;
}

int save_statusInfo(KRVN_CMP_CTX *ctx, const KRVN_CMP_PKISI *si) {
  const int status = krvn_cmp_pkisi_get_status(si);
  // The status is stored before it is tested, so a status that could not be read is recorded in
  // the context as a negative number and the call still fails.
  if (krvn_cmp_ctx_set_status(ctx, status) == 0 || status < 0) return 0;
  if (krvn_cmp_ctx_set_failInfoCode(ctx, krvn_cmp_pkisi_get_pkifailureinfo(si)) == 0) return 0;
  TextList strings(sk_ASN1_UTF8STRING_new_null());
  if (!strings) return 0;
  const KRVN_CMP_PKIFREETEXT *from = krvn_cmp_pkisi_get0_statusString(si);
  for (int i = 0; i < sk_ASN1_UTF8STRING_num(from); i++) {
    // The strings are copied because the response is freed while the context lives on and may be
    // asked for them later.
    ASN1_UTF8STRING *copy = ASN1_STRING_dup(sk_ASN1_UTF8STRING_value(from, i));
    if (copy == nullptr || sk_ASN1_UTF8STRING_push(strings.get(), copy) == 0) {
      // The copy is not yet in the list when the push fails, so the list's owner would not free
      // it.
      ASN1_STRING_free(copy);
      return 0;
    }
  }
  // The context takes over the list here, which is why it is released from its owner.
  return krvn_cmp_ctx_set0_statusString(ctx, strings.release());
}

// While the server asks to wait, a later response may answer the first
// request of the transaction, so its nonce is kept.
int save_senderNonce_if_waiting(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *rep, int rid) {
  // A result of 1 also covers the case with nothing to save; 0 means only that storing the nonce
  // failed.
  if (!waits_for(rep, rid)) return 1;
  return krvn_cmp_ctx_set1_first_senderNonce(ctx, ctx->senderNonce);
}

// The error message's status, code and details as data of the newest error.
void add_error_msg_data(KRVN_CMP_CTX *ctx, const KRVN_CMP_ERRORMSGCONTENT *emc) {
  // Saving comes first because the rendering reads the context, and because send_receive_check
  // looks at ctx->status right after this call.
  if (save_statusInfo(ctx, emc->pKIStatusInfo) != 0) add_status_data(ctx);
  if (emc->errorCode != nullptr) {
    char buf[32];
    // The code is shown as at least eight hexadecimal digits, so 26 becomes "; errorCode:
    // 0000001A". Thirteen characters of prefix, up to 16 digits and the zero need 30 of the 32
    // bytes.
    BIO_snprintf(buf, sizeof buf, "; errorCode: %08lX", ASN1_INTEGER_get(emc->errorCode));
    ERR_add_error_data(1, buf);
  }
  if (emc->errorDetails != nullptr) {
    char joined[kJoinedDetailsMax + 1];
    if (join_texts(emc->errorDetails, kJoinedDetailsMax, joined, sizeof joined) && joined[0] != '\0')
      ERR_add_error_data(2, "; errorDetails: ", joined);
  }
}

// Restores the context's message time-out however the exchange ends.
class MsgTimeoutKept {
 public:
  explicit MsgTimeoutKept(KRVN_CMP_CTX *ctx) : ctx_(ctx), kept_(ctx->msg_timeout) {}
  ~MsgTimeoutKept() { restore(); }
  // Setting the saved value again does no harm, so this may be called early and once more by the
  // destructor. The context must outlive the object.
  void restore() { ctx_->msg_timeout = kept_; }
  MsgTimeoutKept(const MsgTimeoutKept &) = delete;
  MsgTimeoutKept &operator=(const MsgTimeoutKept &) = delete;

 private:
  KRVN_CMP_CTX *ctx_;
  int kept_;
};

int send_receive_check(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req, KRVN_CMP_MSG **rep, int expected_type) {
  *rep = nullptr;
  // A polling request or a confirmation continues a transaction, so it must not move the deadline.
  // Other exchanges start a new one.
  const bool begins = expected_type != KRVN_CMP_PKIBODY_POLLREP && expected_type != KRVN_CMP_PKIBODY_PKICONF;
  const int req_type = KRVN_CMP_MSG_get_bodytype(req);
  MsgTimeoutKept kept(ctx);
  const int64_t now = now_seconds();
  if (ctx->total_timeout != 0) {
    // With total_timeout 60 at time 1000 the deadline becomes 1060. A poll at 1055 keeps it and
    // has 5 seconds left, so a msg_timeout of 120 is lowered to 5 for that one transfer.
    if (begins) ctx->end_time = now + ctx->total_timeout;
    KRVN_RAISE_RETURN_IF(now >= ctx->end_time, ERR_LIB_CMP, CMP_R_TOTAL_TIMEOUT, 0);
    const int64_t left = ctx->end_time - now;
    // Checked before the narrowing cast below, which would otherwise change the value.
    KRVN_RAISE_RETURN_IF(left > kMaxTimeLeft, ERR_LIB_CMP, CMP_R_INVALID_ARGS, 0);
    // A msg_timeout of 0 means no limit of its own, so it is replaced as well; otherwise a single
    // transfer could outlast the total deadline.
    if (ctx->msg_timeout == 0 || ctx->msg_timeout > left) ctx->msg_timeout = static_cast<int>(left);
  }

  KRVN_CMP_CTX_print_errors(ctx);
  if (ctx->server != nullptr) CLIENT_LOG(INFO, ctx, "sending %s", type_name(req_type));
  Msg got(transfer(ctx, req));
  // Restored at once and not at the end of the scope, so that callbacks run while the response is
  // checked see the configured value.
  kept.restore();
  if (!got) {
    // The transport reports only failure, so the clock decides whether the deadline was the cause.
    const bool late = ctx->total_timeout != 0 && now_seconds() >= ctx->end_time;
    ERR_raise_data(ERR_LIB_CMP, late ? CMP_R_TOTAL_TIMEOUT : CMP_R_TRANSFER_ERROR,
                   "request sent: %s, expected response: %s", type_name(req_type), type_name(expected_type));
    return 0;
  }

  const int type = KRVN_CMP_MSG_get_bodytype(got.get());
  const bool waiting = krvn_cmp_is_error_with_waiting(got.get()) != 0;
  CLIENT_LOG(INFO, ctx, "received %s%s", type_name(type), waiting ? " (waiting)" : "");
  // The certificates of a pollRep or pkiConf are skipped, so that these messages do not replace
  // the ones received with the actual response. KRVN_CMP_certConf_cb may fall back on those.
  if (type != KRVN_CMP_PKIBODY_POLLREP && type != KRVN_CMP_PKIBODY_PKICONF &&
      krvn_cmp_ctx_set1_extraCertsIn(ctx, got->extraCerts) == 0)
    return 0;
  if (krvn_cmp_msg_check_update(ctx, got.get(), unprotected_exception, expected_type) == 0) return 0;

  // Besides the expected type there are two ways to pass. While polling, any type but an error is
  // taken, since it may be the delayed final response; otherwise an error with waiting status is
  // taken, and the caller starts to poll. Expecting an ip, a cp fails here; expecting a pollRep,
  // it passes.
  if (type == expected_type || (expected_type == KRVN_CMP_PKIBODY_POLLREP ? type != KRVN_CMP_PKIBODY_ERROR : waiting)) {
    *rep = got.release();
    return 1;
  }
  if (type != KRVN_CMP_PKIBODY_ERROR) {
    ERR_raise_data(ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY, "message type is '%s'", type_name(type));
    return 0;
  }
  ERR_raise(ERR_LIB_CMP, CMP_R_RECEIVED_ERROR);
  add_error_msg_data(ctx, got->body->value.error);
  // A rejection is fully described by the error already raised. Any other status in an error
  // message is itself unexpected and adds a second error.
  if (ctx->status == KRVN_CMP_PKISTATUS_rejection) return 0;
  ERR_raise(ERR_LIB_CMP, CMP_R_UNEXPECTED_PKISTATUS);
  // A context left at waiting would make the next KRVN_CMP_try_certreq poll for a transaction that
  // has already failed.
  if (ctx->status == KRVN_CMP_PKISTATUS_waiting) ctx->status = KRVN_CMP_PKISTATUS_rejection;
  return 0;
}

// Needed early because the two functions reach each other: polling can send an error message
// through krvn_cmp_exchange_error, and that exchange uses the function below.
int poll_for_response(KRVN_CMP_CTX *ctx, int sleep, int rid, KRVN_CMP_MSG **rep, int64_t *check_after_out);

int send_receive_also_delayed(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req, KRVN_CMP_MSG **rep, int expected_type) {
  if (send_receive_check(ctx, req, rep, expected_type) == 0) return 0;
  if (krvn_cmp_is_error_with_waiting(*rep) != 0) {
    // Ownership moves to the local object and the caller's pointer is cleared, so the waiting
    // message is freed once on each path out.
    Msg delayed(*rep);
    *rep = nullptr;
    if (save_senderNonce_if_waiting(ctx, delayed.get(), kAnyRequestId) == 0) return 0;
    // While a confirmation is pending the context already holds the outcome of the enrollment, and
    // a waiting status must not overwrite it.
    if (expected_type != KRVN_CMP_PKIBODY_PKICONF &&
        save_statusInfo(ctx, delayed->body->value.error->pKIStatusInfo) == 0)
      return 0;
    delayed.reset();
    // The first 1 asks for sleeping between polls, so this call blocks until there is a final
    // result. That holds even for a confirmation sent on behalf of the non-blocking
    // KRVN_CMP_try_certreq.
    if (poll_for_response(ctx, 1, kAnyRequestId, rep, nullptr) <= 0) {
      ERR_raise(ERR_LIB_CMP, CMP_R_POLLING_FAILED);
      return 0;
    }
  }
  // The polling loop accepts any final body type, so the type has to be compared again here.
  if (KRVN_CMP_MSG_get_bodytype(*rep) != expected_type) {
    KRVN_CMP_MSG_free(*rep);
    *rep = nullptr;
    ERR_raise(ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY);
    return 0;
  }
  return 1;
}

// " with reason = '...'" for a pollRep entry with reason strings, else "".
void poll_reason(const KRVN_CMP_POLLREP *prep, char *out, size_t outsize) {
  // The output is a valid empty string on each early return, so the caller can print it without a
  // test. The buffer needs at least one byte.
  out[0] = '\0';
  if (sk_ASN1_UTF8STRING_num(prep->reason) <= 0) return;
  static const char kPrefix[] = " with reason = '";
  // The array size includes the terminating zero, so the prefix counts 16 characters.
  constexpr size_t kPrefixLen = sizeof kPrefix - 1;
  // Room for the prefix, the closing quote and the zero.
  if (outsize < kPrefixLen + 2) return;
  char *joined = out + kPrefixLen;
  // With a buffer of 1024 the reason may take 1006 bytes: 16 for the prefix, 1006 for the text,
  // one for the quote and one for the zero fill it exactly.
  if (!join_texts(prep->reason, outsize - kPrefixLen - 2, joined, outsize - kPrefixLen - 1)) return;
  // The prefix is written last, after the joining has succeeded, so a failure leaves the output
  // empty instead of half filled. The reason "busy" gives " with reason = 'busy'".
  for (size_t i = 0; i < kPrefixLen; i++) out[i] = kPrefix[i];
  size_t len = kPrefixLen;
  while (out[len] != '\0') len++;
  out[len++] = '\'';
  out[len] = '\0';
}

int poll_failed(KRVN_CMP_CTX *ctx) {
  // The saved nonce belongs to the transaction that ends here and must not be matched against
  // responses of a later one.
  krvn_cmp_ctx_set1_first_senderNonce(ctx, nullptr);
  return 0;
}

// Returns 1 with the final response in *rep, 0 on failure, or -1 when the caller should come back
// after *check_after_out seconds. The -1 occurs only with sleep 0.
int poll_for_response(KRVN_CMP_CTX *ctx, int sleep, int rid, KRVN_CMP_MSG **rep, int64_t *check_after_out) {
  CLIENT_LOG(INFO, ctx, "%s", "received 'waiting' PKIStatus, starting to poll for response");
  *rep = nullptr;
  for (;;) {
    Msg preq(krvn_cmp_pollReq_new(ctx, rid));
    if (!preq) return poll_failed(ctx);
    Msg prep;
    if (send_receive_check(ctx, preq.get(), prep.out(), KRVN_CMP_PKIBODY_POLLREP) == 0) return poll_failed(ctx);

    if (KRVN_CMP_MSG_get_bodytype(prep.get()) == KRVN_CMP_PKIBODY_POLLREP) {
      const KRVN_CMP_POLLREPCONTENT *prc = prep->body->value.pollRep;
      // One transaction handles one certificate, so a list with several waiting times is refused
      // rather than partly followed.
      if (sk_KRVN_CMP_POLLREP_num(prc) > 1) {
        ERR_raise(ERR_LIB_CMP, CMP_R_MULTIPLE_RESPONSES_NOT_SUPPORTED);
        return poll_failed(ctx);
      }
      const KRVN_CMP_POLLREP *entry = krvn_cmp_pollrepcontent_get0_pollrep(prc, rid);
      if (entry == nullptr) return poll_failed(ctx);
      int64_t check_after = 0;
      if (ASN1_INTEGER_get_int64(&check_after, entry->checkAfter) == 0) {
        ERR_raise(ERR_LIB_CMP, CMP_R_BAD_CHECKAFTER_IN_POLLREP);
        return poll_failed(ctx);
      }
      // The limit depends on how the value is used: 4294967 seconds are 4294967000 milliseconds
      // and fit 32 bits, while the non-blocking result has to fit an int. The raw value is tested
      // before the deadline shortens it.
      if (check_after < 0 || check_after > (sleep != 0 ? kMaxSleepCheckAfter : kMaxCheckAfter)) {
        ERR_raise_data(ERR_LIB_CMP, CMP_R_CHECKAFTER_OUT_OF_RANGE, "value = %jd", static_cast<intmax_t>(check_after));
        return poll_failed(ctx);
      }
      char reason[kStatusBufferSize];
      poll_reason(entry, reason, sizeof reason);
      CLIENT_LOG(INFO, ctx, "received polling response%s; checkAfter = %ld seconds", reason,
                 static_cast<long>(check_after));
      if (ctx->total_timeout != 0) {
        // With a deadline of 1060, the time 1050 and a margin of 2, 8 seconds are left. A
        // checkAfter of 30 is cut to 8, so a last poll still happens at 1058.
        const int64_t left = ctx->end_time - now_seconds() - kPollMargin;
        if (left <= 0) {
          ERR_raise(ERR_LIB_CMP, CMP_R_TOTAL_TIMEOUT);
          return poll_failed(ctx);
        }
        if (check_after > left) check_after = left;
      }
      // Both messages are dropped before the pause, which may be long.
      preq.reset();
      prep.reset();
      if (sleep != 0) {
        // The value is widened before the multiplication so that the product is computed in 64
        // bits.
        KRVN_sleep(static_cast<uint64_t>(check_after) * 1000u);
        continue;
      }
      if (check_after_out != nullptr) *check_after_out = check_after;
      // The first nonce is deliberately not cleared on this way out, since a later call continues
      // the same transaction.
      return -1;
    }

    // A certificate response that says waiting once more is not an answer to a poll. The server is
    // told so, and the transaction fails whatever comes of that notice.
    if (waits_for(prep.get(), rid)) {
      // The server started the transaction over instead of answering it.
      krvn_cmp_exchange_error(ctx, KRVN_CMP_PKISTATUS_rejection, 1 << KRVN_CMP_PKIFAILUREINFO_badRequest,
                              "polling already started", 0, nullptr);
      ERR_raise(ERR_LIB_CMP, CMP_R_UNEXPECTED_PKISTATUS);
      return poll_failed(ctx);
    }
    CLIENT_LOG(INFO, ctx, "%s", "received final response after polling");
    if (krvn_cmp_ctx_set1_first_senderNonce(ctx, nullptr) == 0) return 0;
    *rep = prep.release();
    return 1;
  }
}

// Always returns 0, so that a caller can raise the error and leave in one statement.
int status_error(int reason) {
  ERR_raise(ERR_LIB_CMP, reason);
  return 0;
}

// Whether the certificate of the response may be taken, logging why not.
int get1_cert_status(KRVN_CMP_CTX *ctx, int bodytype, const KRVN_CMP_CERTRESPONSE *crep) {
  static const char kFunc[] = "get1_cert_status";
  const int status = krvn_cmp_pkisi_get_status(crep->status);
  switch (status) {
    case KRVN_CMP_PKISTATUS_accepted:
      return 1;
    case KRVN_CMP_PKISTATUS_grantedWithMods:
      CLIENT_LOG_AS(kFunc, WARNING, ctx, "%s", "received \"grantedWithMods\" for certificate");
      return 1;
    case KRVN_CMP_PKISTATUS_rejection:
      CLIENT_LOG_AS(kFunc, ERR, ctx, "%s", "received \"rejection\" status rather than cert");
      return status_error(CMP_R_REQUEST_REJECTED_BY_SERVER);
    case KRVN_CMP_PKISTATUS_waiting:
      CLIENT_LOG_AS(kFunc, ERR, ctx, "%s", "received \"waiting\" status for cert when actually aiming to extract cert");
      return status_error(CMP_R_ENCOUNTERED_WAITING);
    case KRVN_CMP_PKISTATUS_revocationWarning:
      CLIENT_LOG_AS(kFunc, WARNING, ctx, "%s", "received \"revocationWarning\" - a revocation of the cert is imminent");
      return 1;
    case KRVN_CMP_PKISTATUS_revocationNotification:
      CLIENT_LOG_AS(kFunc, WARNING, ctx, "%s",
                    "received \"revocationNotification\" - a revocation of the cert has occurred");
      return 1;
    // This status makes sense only in the answer to a key update and is an error in the other
    // certificate responses.
    case KRVN_CMP_PKISTATUS_keyUpdateWarning:
      if (bodytype == KRVN_CMP_PKIBODY_KUP) return 1;
      return status_error(CMP_R_ENCOUNTERED_KEYUPDATEWARNING);
    default:
      CLIENT_LOG_AS(kFunc, ERR, ctx, "received unsupported PKIStatus %d for certificate", ctx->status);
      return status_error(CMP_R_UNKNOWN_PKISTATUS);
  }
}

void add_no_cert_data(const KRVN_CMP_CTX *ctx) {
  // Must follow the error raised by get1_cert_status, to which both texts are added.
  add_status_data(ctx);
  ERR_add_error_data(1, "; cannot extract certificate from response");
}

// The exchange of the certConf, as krvn_cmp_exchange_certConf runs it.
int confirm(KRVN_CMP_CTX *ctx, int rid, int fail_info, const char *text) {
  Msg certConf(krvn_cmp_certConf_new(ctx, rid, fail_info, text));
  if (!certConf) return 0;
  Msg pkiconf;
  return send_receive_also_delayed(ctx, certConf.get(), pkiconf.out(), KRVN_CMP_PKIBODY_PKICONF);
}

// Returns 1 for an accepted certificate, 0 for failure and -1 for a transaction still waiting.
// Polling may replace *resp, so the caller passes its address and frees whatever it holds
// afterwards.
int cert_response(KRVN_CMP_CTX *ctx, int sleep, int rid, KRVN_CMP_MSG **resp, int64_t *check_after, int req_type,
                  int expected_type) {
  (void)req_type;
  if (ctx == nullptr) return 0;
  KRVN_CMP_CERTRESPONSE *crep = nullptr;
  // Each round judges one message. A waiting one is exchanged for the polled response, which then
  // goes through the same checks from the top.
  for (;;) {
    const int type = KRVN_CMP_MSG_get_bodytype(*resp);
    const KRVN_CMP_PKISI *si = nullptr;
    if (is_certrep(type)) {
      const KRVN_CMP_CERTREPMESSAGE *crm = (*resp)->body->value.ip;
      if (sk_KRVN_CMP_CERTRESPONSE_num(crm->response) > 1) return status_error(CMP_R_MULTIPLE_RESPONSES_NOT_SUPPORTED);
      crep = krvn_cmp_certrepmessage_get0_certresponse(crm, rid);
      if (crep == nullptr) return 0;
      if (rid == kAnyRequestId) {
        // For a PKCS #10 request this replaces -1 by the server's identifier, so that polling and
        // the confirmation name the right entry. A certReqId of 0 gives 0; an unreadable one gives
        // -2 and is refused.
        rid = krvn_cmp_asn1_get_int(crep->certReqId);
        if (rid < kAnyRequestId) return status_error(CMP_R_BAD_REQUEST_ID);
      }
      si = crep->status;
    } else if (type == KRVN_CMP_PKIBODY_ERROR) {
      si = (*resp)->body->value.error->pKIStatusInfo;
    } else {
      return status_error(CMP_R_UNEXPECTED_PKIBODY);
    }
    // Saved before it is tested, since the decisions below and the error texts use the status in
    // the context.
    if (save_statusInfo(ctx, si) == 0) return 0;
    if (ctx->status != KRVN_CMP_PKISTATUS_waiting) break;
    KRVN_CMP_MSG_free(*resp);
    *resp = nullptr;
    const int polled = poll_for_response(ctx, sleep, rid, resp, check_after);
    // The context's status stays at waiting, which is how KRVN_CMP_try_certreq knows next time
    // that it has to go on polling.
    if (polled == -1) return -1;
    if (polled == 0) return status_error(CMP_R_POLLING_FAILED);
  }

  // Determined anew because the message may have been replaced by polling.
  const int type = KRVN_CMP_MSG_get_bodytype(*resp);
  if (type == KRVN_CMP_PKIBODY_ERROR) return status_error(CMP_R_RECEIVED_ERROR);
  if (type != expected_type) return status_error(CMP_R_UNEXPECTED_PKIBODY);
  if (get1_cert_status(ctx, type, crep) == 0) {
    add_no_cert_data(ctx);
    return 0;
  }
  X509 *cert = krvn_cmp_certresponse_get1_cert(ctx, crep);
  if (cert == nullptr) {
    ERR_raise_data(ERR_LIB_CMP, CMP_R_CERTIFICATE_NOT_FOUND, "%s", "; cannot extract certificate from response");
    return 0;
  }
  // The context takes over the reference only on success, so it is freed here just when storing
  // fails. Afterwards the certificate stays valid through the context.
  if (krvn_cmp_ctx_set0_newCert(ctx, cert) == 0) {
    X509_free(cert);
    return 0;
  }
  const KRVN_CMP_CERTREPMESSAGE *crm = (*resp)->body->value.ip;
  if (crm->caPubs != nullptr && krvn_cmp_ctx_set1_caPubs(ctx, crm->caPubs) == 0) return 0;

  int fail_info = 0;
  const char *text = nullptr;
  const EVP_PKEY *key = krvn_cmp_ctx_get0_newPubkey(ctx);
  // Only the public parts are compared. Without a key in the context the check is skipped.
  if (key != nullptr && X509_check_private_key(cert, key) == 0) {
    fail_info = 1 << KRVN_CMP_PKIFAILUREINFO_incorrectData;
    text = "public key in new certificate does not match our enrollment key";
  }
  KRVN_CMP_certConf_cb_t cb = ctx->certConf_cb != nullptr ? ctx->certConf_cb : KRVN_CMP_certConf_cb;
  // The callback gets the finding so far and its result replaces it, so the callback has the final
  // say. A null text is filled in below if it rejects.
  fail_info = krvn_call(cb, ctx, cert, fail_info, &text);
  Text subject;
  if (fail_info != 0) {
    if (text == nullptr) text = "CMP client did not accept it";
    subject = subject_line(cert);
    CLIENT_LOG(ERR, ctx, "rejecting newly enrolled cert with subject: %s", subject ? subject.get() : "<unknown>");
  }

  int ok = 1;
  // No confirmation is sent when the application has disabled it or the server's header grants
  // implicit confirmation; the outcome then depends on fail_info alone.
  if (ctx->disable_confirm == 0 && krvn_cmp_hdr_has_implicitConfirm((*resp)->header) == 0) {
    // A rejected certificate is confirmed too, so that the server learns the outcome.
    ok = confirm(ctx, rid, fail_info, text);
  }
  // Reported only after the confirmation was attempted, so the rejection is the newest error even
  // if that exchange failed too.
  if (fail_info != 0) {
    ERR_raise_data(ERR_LIB_CMP, CMP_R_CERTIFICATE_NOT_ACCEPTED, "rejecting newly enrolled cert with subject: %s; %s",
                   subject ? subject.get() : "<unknown>", text);
    ctx->status = KRVN_CMP_PKISTATUS_rejection;
    return 0;
  }
  // An accepted certificate still counts as failure here if its confirmation did not go through.
  return ok;
}

int request_id_of(int req_type) { return req_type == KRVN_CMP_PKIBODY_P10CR ? kAnyRequestId : kCrmfRequestId; }

int response_type_of(int req_type) {
  switch (req_type) {
    case KRVN_CMP_PKIBODY_IR:
      return KRVN_CMP_PKIBODY_IP;
    case KRVN_CMP_PKIBODY_KUR:
      return KRVN_CMP_PKIBODY_KUP;
    default:
      // Covers both the cr and the PKCS #10 request, which are answered by the same body type.
      return KRVN_CMP_PKIBODY_CP;
  }
}

// Builds and sends the enrollment request; the response, or null.
KRVN_CMP_MSG *initial_certreq(KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm) {
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_request);
  // Removes the certificate of an earlier enrollment, so that it cannot be mistaken for the result
  // of this one.
  krvn_cmp_ctx_set0_newCert(ctx, nullptr);
  Msg req(krvn_cmp_certreq_new(ctx, req_type, crm));
  if (!req) return nullptr;
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_trans);
  Msg rep;
  if (send_receive_check(ctx, req.get(), rep.out(), response_type_of(req_type)) == 0) return nullptr;
  // Done before the response is judged, because polling may begin in the very next step.
  if (save_senderNonce_if_waiting(ctx, rep.get(), request_id_of(req_type)) == 0) return nullptr;
  return rep.release();
}

// One of the rp's lists holds exactly one entry.
bool one_entry(int num) { return num == 1; }

int check_revocation(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *rr, const KRVN_CMP_REVREPCONTENT *rrep) {
  if (!one_entry(sk_KRVN_CMP_PKISI_num(rrep->status))) return status_error(CMP_R_WRONG_RP_COMPONENT_COUNT);
  const KRVN_CMP_PKISI *si = krvn_cmp_revrepcontent_get_pkisi(rrep, 0);
  // Stored before it is judged, so that the caller can add the status to the error if the
  // revocation is refused.
  if (si == nullptr || save_statusInfo(ctx, si) == 0) return 0;
  switch (ctx->status) {
    case KRVN_CMP_PKISTATUS_accepted:
      CLIENT_LOG_AS("KRVN_CMP_exec_RR_ses", INFO, ctx, "%s", "revocation accepted (PKIStatus=accepted)");
      break;
    case KRVN_CMP_PKISTATUS_grantedWithMods:
      CLIENT_LOG_AS("KRVN_CMP_exec_RR_ses", INFO, ctx, "%s", "revocation accepted (PKIStatus=grantedWithMods)");
      break;
    case KRVN_CMP_PKISTATUS_revocationWarning:
      CLIENT_LOG_AS("KRVN_CMP_exec_RR_ses", INFO, ctx, "%s", "revocation accepted (PKIStatus=revocationWarning)");
      break;
    case KRVN_CMP_PKISTATUS_revocationNotification:
      CLIENT_LOG_AS("KRVN_CMP_exec_RR_ses", WARNING, ctx, "%s",
                    "revocation accepted (PKIStatus=revocationNotification)");
      break;
    case KRVN_CMP_PKISTATUS_rejection:
      return status_error(CMP_R_REQUEST_REJECTED_BY_SERVER);
    case KRVN_CMP_PKISTATUS_waiting:
    case KRVN_CMP_PKISTATUS_keyUpdateWarning:
      return status_error(CMP_R_UNEXPECTED_PKISTATUS);
    default:
      return status_error(CMP_R_UNKNOWN_PKISTATUS);
  }
  // A response may omit the identifier. If it gives one, issuer and serial number must equal those
  // in the request's own template, so that success is not reported for another certificate.
  if (rrep->revCerts != nullptr) {
    if (!one_entry(sk_KRVN_CRMF_CERTID_num(rrep->revCerts))) return status_error(CMP_R_WRONG_RP_COMPONENT_COUNT);
    const KRVN_CRMF_CERTID *cid = krvn_cmp_revrepcontent_get_CertId(rrep, 0);
    if (cid == nullptr) return status_error(CMP_R_MISSING_CERTID);
    const KRVN_CMP_REVDETAILS *rd = sk_KRVN_CMP_REVDETAILS_value(rr->body->value.rr, 0);
    const KRVN_CRMF_CERTTEMPLATE *tmpl = rd != nullptr ? rd->certDetails : nullptr;
    const X509_NAME *issuer = KRVN_CRMF_CERTID_get0_issuer(cid);
    const X509_NAME *want_issuer = tmpl != nullptr ? KRVN_CRMF_CERTTEMPLATE_get0_issuer(tmpl) : nullptr;
    // A name missing on either side counts as a mismatch, and the serial number below is treated
    // the same way.
    if (issuer == nullptr || want_issuer == nullptr || X509_NAME_compare(issuer, want_issuer) != 0)
      return status_error(CMP_R_WRONG_CERTID_IN_RP);
    const ASN1_INTEGER *want_serial = tmpl != nullptr ? KRVN_CRMF_CERTTEMPLATE_get0_serialNumber(tmpl) : nullptr;
    const ASN1_INTEGER *serial = KRVN_CRMF_CERTID_get0_serialNumber(cid);
    if (serial == nullptr || want_serial == nullptr || ASN1_INTEGER_cmp(serial, want_serial) != 0)
      return status_error(CMP_R_WRONG_SERIAL_IN_RP);
  }
  if (rrep->crls != nullptr && !one_entry(sk_X509_CRL_num(rrep->crls)))
    return status_error(CMP_R_WRONG_RP_COMPONENT_COUNT);
  return 1;
}

}  // namespace

extern "C" {

int krvn_cmp_exchange_error(KRVN_CMP_CTX *ctx, int status, int fail_info, const char *txt, int errorCode,
                            const char *details) {
  Pkisi si(KRVN_CMP_STATUSINFO_new(status, fail_info, txt));
  if (!si) return 0;
  Msg error(krvn_cmp_error_new(ctx, si.get(), static_cast<int64_t>(errorCode), details, 0));
  if (!error) return 0;
  Msg pkiconf;
  // The error message is itself acknowledged by a pkiConf, so the result tells whether the server
  // answered properly.
  return send_receive_also_delayed(ctx, error.get(), pkiconf.out(), KRVN_CMP_PKIBODY_PKICONF);
}

int krvn_cmp_exchange_certConf(KRVN_CMP_CTX *ctx, int certReqId, int fail_info, const char *txt) {
  return confirm(ctx, certReqId, fail_info, txt);
}

int KRVN_CMP_certConf_cb(KRVN_CMP_CTX *ctx, X509 *cert, int fail_info, const char **text) {
  (void)text;
  // An earlier finding is passed on unchanged, and no chain is built for a certificate that is
  // already refused.
  if (fail_info != 0) return fail_info;
  // When this default callback is in use, the argument in the context must be an X509_STORE or
  // null.
  X509_STORE *store = static_cast<X509_STORE *>(ctx->certConf_cb_arg);
  Certs chain;
  if (store == nullptr) {
    CLIENT_LOG(DEBUG, ctx, "%s", "trying to build chain for newly enrolled cert");
    // Without a store this only orders the untrusted certificates into a likely chain. Nothing is
    // verified, and failure does not reject the certificate.
    chain.reset(X509_build_chain(cert, ctx->untrusted, nullptr, 0, ctx->libctx, ctx->propq));
  } else {
    CLIENT_LOG(DEBUG, ctx, "%s", "validating newly enrolled cert");
    StoreCtx csc(X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq));
    if (csc && X509_STORE_CTX_init(csc.get(), store, cert, ctx->untrusted) != 0) {
      X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_verify_param(csc.get());
      X509_VERIFY_PARAM_clear_flags(param, ~kKeptVerifyFlags);
      if (X509_verify_cert(csc.get()) > 0) {
        chain.reset(sk_X509_new_null());
        // The verification context owns its chain and is freed at the end of this block, so the
        // copy takes references of its own. Duplicates and self-signed certificates are left out.
        if (chain && X509_add_certs(chain.get(), X509_STORE_CTX_get0_built_chain(csc.get()),
                                    X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP | X509_ADD_FLAG_NO_SS) == 0)
          chain.reset();
      }
    }
  }
  // The first entry is the new certificate itself. It is removed and its reference dropped, so
  // that the stored chain holds only the certificates above it.
  if (chain && sk_X509_num(chain.get()) > 0) X509_free(sk_X509_shift(chain.get()));
  if (store != nullptr) {
    if (!chain) {
      CLIENT_LOG(ERR, ctx, "%s", "failed to validate newly enrolled cert");
      fail_info = 1 << KRVN_CMP_PKIFAILUREINFO_incorrectData;
    } else {
      CLIENT_LOG(DEBUG, ctx, "%s", "success validating newly enrolled cert");
    }
  } else if (!chain) {
    CLIENT_LOG(WARNING, ctx, "%s",
               "could not build approximate chain for newly enrolled cert, resorting to received extraCerts");
    chain.reset(KRVN_CMP_CTX_get1_extraCertsIn(ctx));
  } else {
    CLIENT_LOG(DEBUG, ctx, "%s", "success building approximate chain for newly enrolled cert");
  }
  // The chain may be null after a failed validation, which leaves no chain from this certificate.
  // The result is not checked, so trouble in storing the chain does not reject the certificate.
  krvn_cmp_ctx_set1_newChain(ctx, chain.get());
  return fail_info;
}

X509 *KRVN_CMP_exec_certreq(KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  Msg rep(initial_certreq(ctx, req_type, crm));
  if (!rep) return nullptr;
  // Taken out of its owner because cert_response may free this message and put another in its
  // place.
  KRVN_CMP_MSG *resp = rep.release();
  const int done = cert_response(ctx, 1, request_id_of(req_type), &resp, nullptr, req_type, response_type_of(req_type));
  KRVN_CMP_MSG_free(resp);
  // The returned certificate still belongs to the context, so the caller must not free it.
  return done == 1 ? ctx->newCert : nullptr;
}

// Returns 1 when the certificate is in the context, 0 on failure and -1 while waiting, with
// *checkAfter then giving the seconds to wait before the next call.
int KRVN_CMP_try_certreq(KRVN_CMP_CTX *ctx, int req_type, const KRVN_CRMF_MSG *crm, int *checkAfter) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  const int rid = request_id_of(req_type);
  KRVN_CMP_MSG *resp = nullptr;
  int64_t wait = 0;
  // The status from the previous call decides between continuing and starting. When continuing,
  // crm is not used, since the request was already sent.
  if (ctx->status == KRVN_CMP_PKISTATUS_waiting) {
    // A negative request type is the application's way to give up a waiting transaction, and the
    // server is informed by an error message.
    if (req_type < 0)
      return krvn_cmp_exchange_error(ctx, KRVN_CMP_PKISTATUS_rejection, 0, "polling aborted", 0, "by application");
    const int polled = poll_for_response(ctx, 0, rid, &resp, &wait);
    if (polled <= 0) {
      if (polled == -1 && checkAfter != nullptr) *checkAfter = static_cast<int>(wait);
      return polled;
    }
  } else {
    resp = initial_certreq(ctx, req_type, crm);
    if (resp == nullptr) return 0;
  }
  const int done = cert_response(ctx, 0, rid, &resp, &wait, req_type, response_type_of(req_type));
  if (done == -1 && checkAfter != nullptr) *checkAfter = static_cast<int>(wait);
  KRVN_CMP_MSG_free(resp);
  return done;
}

int KRVN_CMP_exec_RR_ses(KRVN_CMP_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_INVALID_ARGS, 0);
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_request);
  // The certificate to revoke can be named by the old certificate, by a request, or by issuer and
  // serial number together; one of the last two alone is not enough.
  KRVN_RAISE_RETURN_IF(
      ctx->oldCert == nullptr && ctx->p10CSR == nullptr && (ctx->issuer == nullptr || ctx->serialNumber == nullptr),
      ERR_LIB_CMP, CMP_R_MISSING_REFERENCE_CERT, 0);
  Msg rr(krvn_cmp_rr_new(ctx));
  if (!rr) return 0;
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_trans);
  Msg rp;
  if (send_receive_also_delayed(ctx, rr.get(), rp.out(), KRVN_CMP_PKIBODY_RP) == 0) return 0;
  if (check_revocation(ctx, rr.get(), rp->body->value.rp) == 0) {
    // The status was saved by check_revocation, so the server's own words can be added to the
    // error it raised.
    add_status_data(ctx);
    return 0;
  }
  return 1;
}

KORVANE_STACK_OF(KRVN_CMP_ITAV) *KRVN_CMP_exec_GENM_ses(KRVN_CMP_CTX *ctx) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr, ERR_LIB_CMP, CMP_R_INVALID_ARGS, nullptr);
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_request);
  Msg genm(krvn_cmp_genm_new(ctx));
  if (!genm) return nullptr;
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_trans);
  Msg genp;
  if (send_receive_also_delayed(ctx, genm.get(), genp.out(), KRVN_CMP_PKIBODY_GENP) == 0) return nullptr;
  krvn_cmp_ctx_set_status(ctx, KRVN_CMP_PKISTATUS_accepted);
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs = genp->body->value.genp;
  // The list is detached before the response is freed at the end of the function, so the caller
  // becomes its owner.
  genp->body->value.genp = nullptr;
  // A response without any values gives an empty list, so that null can stand for failure.
  return itavs != nullptr ? itavs : sk_KRVN_CMP_ITAV_new_null();
}

}  // extern "C"

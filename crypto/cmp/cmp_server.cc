// The generic CMP server: the application decides on each kind of request
// through its callbacks, and this file turns one received request into one
// response, keeping the transaction's state (identifier, nonces, polling,
// implicit confirmation) and answering every failure with an error message.
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

// Fields in the order the server works with them; the CMP context is owned,
// the custom context borrowed.
struct krvn_cmp_srv_ctx_st {
  // Created by KRVN_CMP_SRV_CTX_new and freed by KRVN_CMP_SRV_CTX_free, so the pointer that
  // KRVN_CMP_SRV_CTX_get0_cmp_ctx hands out lasts no longer than the server context.
  KRVN_CMP_CTX *ctx;
  void *custom_ctx;
  int certReqId;  // -2 none, -1 p10cr, 0 CRMF request
  // Set to 1 once a request has been answered with "waiting". While it is set, admit_request lets
  // through just pollReq and error messages. It is cleared when process_pollReq obtains the
  // deferred request, or when the transaction ends.
  int polling;
  // A null callback means that this kind of request is unsupported: the handlers call it
  // unchecked, because process_non_polling_request has tested it before. process_pollReq tests its
  // own callback.
  KRVN_CMP_SRV_cert_request_cb_t process_cert_request;
  KRVN_CMP_SRV_rr_cb_t process_rr;
  KRVN_CMP_SRV_genm_cb_t process_genm;
  KRVN_CMP_SRV_error_cb_t process_error;
  KRVN_CMP_SRV_certConf_cb_t process_certConf;
  KRVN_CMP_SRV_pollReq_cb_t process_pollReq;
  // This and clean_transaction are optional. They are set through KRVN_CMP_SRV_CTX_init_trans, and
  // the code tests both for null before each call.
  KRVN_CMP_SRV_delayed_delivery_cb_t delayed_delivery;
  KRVN_CMP_SRV_clean_transaction_cb_t clean_transaction;
  // The four switches below hold 0 or 1, as the setters normalise what they are given, and start
  // at 0 from the zeroed allocation.
  int sendUnprotectedErrors;
  int acceptUnprotected;
  int acceptRAVerified;
  int grantImplicitConfirm;
};

namespace {

constexpr int kNidPasswordBasedMac = 782;
// Must differ from -1 and 0, which are real request identifiers here, so that a certConf is not
// matched to a request that was never made.
constexpr int kNoRequest = -2;

using Msg = krvn::Owned<KRVN_CMP_MSG, KRVN_CMP_MSG_free>;
using Pkisi = krvn::Owned<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
using CertId = krvn::Owned<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free>;
using Cert = krvn::Owned<X509, X509_free>;
using krvn::cmp::Certs;
// Owned takes a one-argument release function, so this binds the element destructor and frees the
// list together with its entries.
void free_itavs(KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs) { sk_KRVN_CMP_ITAV_pop_free(itavs, KRVN_CMP_ITAV_free); }
using Itavs = krvn::Owned<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itavs>;
void free_text(char *s) { KRVN_free(s); }
using Text = krvn::Owned<char, free_text>;

// A macro and not a function, so that __func__ and __LINE__ name the caller. The level is used
// twice: ERR becomes both KRVN_CMP_LOG_ERR and the text "ERR".
#define SRV_LOG(level, ctx, ...) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), __func__, KRVN_FILE, __LINE__, #level, __VA_ARGS__)

// Hides the context's shared secret while a signature-protected request
// is answered, so that the response is signed too; the secret is back
// whichever way the call leaves.
class SecretHidden {
 public:
  // The secret is remembered at construction, so the object has to exist before hide() is called.
  // Nothing is hidden yet at this point.
  explicit SecretHidden(KRVN_CMP_CTX *ctx) : ctx_(ctx), secret_(ctx->secretValue) {}
  ~SecretHidden() { restore(); }
  void hide() { ctx_->secretValue = nullptr; }
  // Writes back the same remembered pointer each time, so the explicit call followed by the one in
  // the destructor does no harm. A secret set on the context in between would be overwritten.
  void restore() { ctx_->secretValue = secret_; }
  SecretHidden(const SecretHidden &) = delete;
  SecretHidden &operator=(const SecretHidden &) = delete;

 private:
  KRVN_CMP_CTX *ctx_;
  ASN1_OCTET_STRING *secret_;
};

// Types that may arrive with no transaction open. certConf and pollReq fall to the default: they
// continue a transaction, and admit_request refuses them unless an identifier is already stored.
bool starts_transaction(int type) {
  switch (type) {
    case KRVN_CMP_PKIBODY_IR:
    case KRVN_CMP_PKIBODY_CR:
    case KRVN_CMP_PKIBODY_P10CR:
    case KRVN_CMP_PKIBODY_KUR:
    case KRVN_CMP_PKIBODY_RR:
    case KRVN_CMP_PKIBODY_GENM:
    case KRVN_CMP_PKIBODY_ERROR:
      return true;
    default:
      return false;
  }
}

// The reason text of the oldest queued error, null when there is none.
const char *oldest_reason_text() {
  // Peeking leaves the error queued, so that it can still be printed at the end of
  // KRVN_CMP_SRV_process_request.
  const uint32_t err = ERR_peek_error();
  return err != 0 ? ERR_reason_error_string(err) : nullptr;
}

KRVN_CMP_MSG *pkiconf(KRVN_CMP_CTX *ctx) {
  KRVN_CMP_MSG *msg = krvn_cmp_pkiconf_new(ctx);
  KRVN_RAISE_RETURN_IF(msg == nullptr, ERR_LIB_CMP, CMP_R_ERROR_CREATING_PKICONF, nullptr);
  return msg;
}

// Handles ir, cr, p10cr and kur alike: picks out the single request, checks proof of possession,
// lets the application decide, and wraps its status and certificate in a response. A null return
// makes the caller send an error message instead.
KRVN_CMP_MSG *process_cert_request(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  KRVN_CMP_CTX *ctx = srv->ctx;
  const int type = KRVN_CMP_MSG_get_bodytype(req);
  // Both cr and p10cr are answered with cp, since neither matches the first two tests.
  const int rsp_type = type == KRVN_CMP_PKIBODY_IR    ? KRVN_CMP_PKIBODY_IP
                       : type == KRVN_CMP_PKIBODY_KUR ? KRVN_CMP_PKIBODY_KUP
                                                      : KRVN_CMP_PKIBODY_CP;
  // Stays -1 for a p10cr, which is not read for an identifier. A CRMF request must carry 0,
  // checked below.
  int crid = -1;
  const KRVN_CRMF_MSG *crm = nullptr;
  const X509_REQ *p10cr = nullptr;
  if (type == KRVN_CMP_PKIBODY_P10CR) {
    p10cr = req->body->value.p10cr;
  } else {
    // cr and kur are read through the ir member as well, which relies on these body alternatives
    // sharing one list type.
    const KRVN_CRMF_MSGS *reqs = req->body->value.ir;
    // An empty list is refused here too, with the same error as a list of two.
    KRVN_RAISE_RETURN_IF(sk_KRVN_CRMF_MSG_num(reqs) != 1, ERR_LIB_CMP, CMP_R_MULTIPLE_REQUESTS_NOT_SUPPORTED,
                         nullptr);
    crm = sk_KRVN_CRMF_MSG_value(reqs, 0);
    KRVN_RAISE_RETURN_IF(crm == nullptr, ERR_LIB_CMP, CMP_R_CERTREQMSG_NOT_FOUND, nullptr);
    crid = KRVN_CRMF_MSG_get_certReqId(crm);
    KRVN_RAISE_RETURN_IF(crid != 0, ERR_LIB_CMP, CMP_R_BAD_REQUEST_ID, nullptr);
  }
  // Remembered for process_certConf, which accepts a confirmation only for this identifier.
  srv->certReqId = crid;

  Pkisi si;
  X509 *cert_out = nullptr;
  KORVANE_STACK_OF(X509) *chain_out = nullptr;
  KORVANE_STACK_OF(X509) *ca_pubs = nullptr;
  // When this check fails the application is not asked at all. The client gets a regular
  // certificate response with status rejection and no certificate, not an error message.
  if (krvn_cmp_verify_popo(ctx, req, srv->acceptRAVerified) == 0) {
    si = Pkisi(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 1 << KRVN_CMP_PKIFAILUREINFO_badPOP,
                                       oldest_reason_text()));
  } else {
    si = Pkisi(srv->process_cert_request(srv, req, crid, crm, p10cr, &cert_out, &chain_out, &ca_pubs));
  }
  // The callback's outputs are taken over before its status is looked at, so they are released on
  // every return below, also when the callback set them and then returned null.
  Cert cert(cert_out);
  Certs chain(chain_out);
  Certs pubs(ca_pubs);
  if (!si) return nullptr;
  // From now on the client has to poll. The later pollReq passes process_pollReq only because of
  // this flag.
  if (krvn_cmp_pkisi_get_status(si.get()) == KRVN_CMP_PKISTATUS_waiting) srv->polling = 1;
  // Set on every path, so that no earlier transaction's grant lingers into
  // this one's end or its certConf check.
  const int implicit = krvn_cmp_hdr_has_implicitConfirm(req->header) != 0 && srv->grantImplicitConfirm != 0 && cert;
  // The option is what process_certConf and ends_transaction consult later. It is 1 only if the
  // client asked for implicit confirmation, the server grants it and a certificate was issued; a
  // rejected or waiting answer without a certificate gives 0.
  if (KRVN_CMP_CTX_set_option(ctx, KRVN_CMP_OPT_IMPLICIT_CONFIRM, implicit) == 0) return nullptr;
  KRVN_CMP_MSG *msg = krvn_cmp_certrep_new(ctx, rsp_type, crid, si.get(), cert.get(), nullptr, chain.get(),
                                           pubs.get(), srv->sendUnprotectedErrors);
  KRVN_RAISE_RETURN_IF(msg == nullptr, ERR_LIB_CMP, CMP_R_ERROR_CREATING_CERTREP, nullptr);
  return msg;
}

// Answers a revocation request with exactly one entry. The application decides through its
// callback, and the response carries its status plus the certificate identifier when one could be
// formed.
KRVN_CMP_MSG *process_rr(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  const KRVN_CMP_REVREQCONTENT *details = req->body->value.rr;
  KRVN_RAISE_RETURN_IF(sk_KRVN_CMP_REVDETAILS_num(details) != 1, ERR_LIB_CMP,
                       CMP_R_MULTIPLE_REQUESTS_NOT_SUPPORTED, nullptr);
  const KRVN_CMP_REVDETAILS *first = sk_KRVN_CMP_REVDETAILS_value(details, 0);
  KRVN_RAISE_RETURN_IF(first == nullptr, ERR_LIB_CMP, CMP_R_ERROR_PROCESSING_MESSAGE, nullptr);
  const X509_NAME *issuer = KRVN_CRMF_CERTTEMPLATE_get0_issuer(first->certDetails);
  const ASN1_INTEGER *serial = KRVN_CRMF_CERTTEMPLATE_get0_serialNumber(first->certDetails);
  CertId cid;
  // The identifier needs both parts. If either is missing, cid stays null and the callback still
  // runs, receiving the null so that it can decide for itself.
  if (issuer != nullptr && serial != nullptr) {
    cid = CertId(KRVN_CRMF_CERTID_gen(issuer, serial));
    if (!cid) return nullptr;
  }
  Pkisi si(srv->process_rr(srv, req, issuer, serial));
  if (!si) return nullptr;
  KRVN_CMP_MSG *msg = krvn_cmp_rp_new(srv->ctx, si.get(), cid.get(), srv->sendUnprotectedErrors);
  KRVN_RAISE_RETURN_IF(msg == nullptr, ERR_LIB_CMP, CMP_R_ERROR_CREATING_RR, nullptr);
  return msg;
}

KRVN_CMP_MSG *process_genm(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  KORVANE_STACK_OF(KRVN_CMP_ITAV) *out = nullptr;
  const int ok = srv->process_genm(srv, req, req->body->value.genm, &out);
  // Owned before ok is tested, so a list that the callback filled before failing is released as
  // well.
  Itavs itavs(out);
  if (ok == 0) return nullptr;
  return krvn_cmp_genp_new(srv->ctx, itavs.get());
}

KRVN_CMP_MSG *process_error(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  const KRVN_CMP_ERRORMSGCONTENT *err = req->body->value.error;
  // The callback is told of the client's error but has no say in the answer: a confirmation is
  // sent in any case, and that ends the transaction.
  srv->process_error(srv, req, err->pKIStatusInfo, err->errorCode, err->errorDetails);
  return pkiconf(srv->ctx);
}

// Accepts a confirmation only while a certificate response is still open for one. A client that
// rejects the certificate is still answered with pkiConf, as the rejection is a valid outcome of
// the exchange.
KRVN_CMP_MSG *process_certConf(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  KRVN_CMP_CTX *ctx = srv->ctx;
  // KRVN_CMP_SRV_process_request sets status -2 after each response and end_transaction replaces
  // it with -1, so -2 means the transaction is still open. With implicit confirmation granted, no
  // certConf is due.
  KRVN_RAISE_RETURN_IF(KRVN_CMP_CTX_get_option(ctx, KRVN_CMP_OPT_IMPLICIT_CONFIRM) == 1 ||
                           KRVN_CMP_CTX_get_status(ctx) != -2,
                       ERR_LIB_CMP, CMP_R_ERROR_UNEXPECTED_CERTCONF, nullptr);
  const KRVN_CMP_CERTCONFIRMCONTENT *ccc = req->body->value.certConf;
  const int num = sk_KRVN_CMP_CERTSTATUS_num(ccc);
  // A confirmation without entries counts as the client's rejection; the application's callback is
  // not called for it.
  if (num <= 0) {
    SRV_LOG(ERR, ctx, "%s", "certificate rejected by client");
    return pkiconf(ctx);
  }
  if (num > 1) SRV_LOG(WARNING, ctx, "%s", "All CertStatus but the first will be ignored");
  const KRVN_CMP_CERTSTATUS *status = sk_KRVN_CMP_CERTSTATUS_value(ccc, 0);
  KRVN_RAISE_RETURN_IF(status == nullptr, ERR_LIB_CMP, CMP_R_BAD_REQUEST_ID, nullptr);
  const int crid = krvn_cmp_asn1_get_int(status->certReqId);
  // After a p10cr the client must send -1, after a CRMF request 0. Any other number belongs to no
  // request of this transaction.
  KRVN_RAISE_RETURN_IF(crid != srv->certReqId, ERR_LIB_CMP, CMP_R_BAD_REQUEST_ID, nullptr);
  // The application can refuse the confirmation by returning 0, for instance on a certificate hash
  // that does not match. The client then gets an error message instead of pkiConf.
  if (srv->process_certConf(srv, req, crid, status->certHash, status->statusInfo) == 0) return nullptr;
  const KRVN_CMP_PKISI *si = status->statusInfo;
  // A missing statusInfo is taken as acceptance, so only a status that is present and not
  // "accepted" is logged.
  if (si != nullptr) {
    const int pki_status = krvn_cmp_pkisi_get_status(si);
    if (pki_status != KRVN_CMP_PKISTATUS_accepted) {
      const char *text = krvn_cmp_PKIStatus_to_string(pki_status);
      SRV_LOG(INFO, ctx, "certificate rejected by client %s %s", text != nullptr ? "with" : "without",
              text != nullptr ? text : "PKIStatus");
    }
  }
  return pkiconf(ctx);
}

// Selects the handler and notes whether the application supplied its callback, so that one check
// before the call covers every type. Used for direct requests and, from process_pollReq, for
// deferred ones.
KRVN_CMP_MSG *process_non_polling_request(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  const int type = KRVN_CMP_MSG_get_bodytype(req);
  bool have_cb = false;
  KRVN_CMP_MSG *(*handler)(KRVN_CMP_SRV_CTX *, const KRVN_CMP_MSG *) = nullptr;
  switch (type) {
    case KRVN_CMP_PKIBODY_IR:
    case KRVN_CMP_PKIBODY_CR:
    case KRVN_CMP_PKIBODY_P10CR:
    case KRVN_CMP_PKIBODY_KUR:
      have_cb = srv->process_cert_request != nullptr;
      handler = process_cert_request;
      break;
    case KRVN_CMP_PKIBODY_RR:
      have_cb = srv->process_rr != nullptr;
      handler = process_rr;
      break;
    case KRVN_CMP_PKIBODY_GENM:
      have_cb = srv->process_genm != nullptr;
      handler = process_genm;
      break;
    case KRVN_CMP_PKIBODY_ERROR:
      have_cb = srv->process_error != nullptr;
      handler = process_error;
      break;
    case KRVN_CMP_PKIBODY_CERTCONF:
      have_cb = srv->process_certConf != nullptr;
      handler = process_certConf;
      break;
    // KRVN_CMP_SRV_process_request sends a pollReq elsewhere, so this case is met only if the
    // application hands back a pollReq as the deferred request. Refusing it keeps polling from
    // nesting.
    case KRVN_CMP_PKIBODY_POLLREQ:
      KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY, nullptr);
    // Unlisted types leave have_cb false and handler null, and the check below returns before the
    // null handler could be called.
    default:
      break;
  }
  KRVN_RAISE_RETURN_IF(!have_cb, ERR_LIB_CMP, CMP_R_UNSUPPORTED_PKIBODY, nullptr);
  return handler(srv, req);
}

// Asks the application whether the deferred request can be answered now. It either returns the
// original request, which is then processed as if it had just arrived, or a time after which the
// client should ask again.
KRVN_CMP_MSG *process_pollReq(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  KRVN_RAISE_RETURN_IF(srv->process_pollReq == nullptr, ERR_LIB_CMP, CMP_R_UNSUPPORTED_PKIBODY, nullptr);
  KRVN_RAISE_RETURN_IF(srv->polling == 0, ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY, nullptr);
  const KRVN_CMP_POLLREQCONTENT *prc = req->body->value.pollReq;
  KRVN_RAISE_RETURN_IF(sk_KRVN_CMP_POLLREQ_num(prc) != 1, ERR_LIB_CMP, CMP_R_MULTIPLE_REQUESTS_NOT_SUPPORTED,
                       nullptr);
  const KRVN_CMP_POLLREQ *pr = sk_KRVN_CMP_POLLREQ_value(prc, 0);
  KRVN_RAISE_RETURN_IF(pr == nullptr, ERR_LIB_CMP, CMP_R_BAD_REQUEST_ID, nullptr);
  const int crid = krvn_cmp_asn1_get_int(pr->certReqId);
  KRVN_CMP_MSG *deferred = nullptr;
  int64_t check_after = 0;
  const int ok = srv->process_pollReq(srv, req, crid, &deferred, &check_after);
  // The original request becomes ours and is freed on return, after its handler has finished with
  // it.
  Msg orig(deferred);
  if (ok == 0) return nullptr;
  if (orig) {
    // Cleared before the handler runs, not after: process_cert_request may set it to 1 again if
    // the application still answers "waiting", and that must survive.
    srv->polling = 0;
    return process_non_polling_request(srv, orig.get());
  }
  KRVN_CMP_MSG *msg = krvn_cmp_pollRep_new(srv->ctx, crid, check_after);
  KRVN_RAISE_RETURN_IF(msg == nullptr, ERR_LIB_CMP, CMP_R_ERROR_CREATING_POLLREP, nullptr);
  return msg;
}

// The server's admission of requests without valid protection.
int unprotected_exception(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req, int invalid_protection,
                          int accept_unprotected) {
  // Results for krvn_cmp_msg_check_update, which receives this function as a callback: -1 for an
  // error, 1 to let the request pass, 0 to hold on to the protection requirement.
  KRVN_RAISE_RETURN_IF(ctx == nullptr || req == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, -1);
  if (accept_unprotected != 0) {
    SRV_LOG(WARNING, ctx, "ignoring %s protection of request message", invalid_protection != 0 ? "invalid" : "missing");
    return 1;
  }
  if (KRVN_CMP_MSG_get_bodytype(req) == KRVN_CMP_PKIBODY_ERROR &&
      KRVN_CMP_CTX_get_option(ctx, KRVN_CMP_OPT_UNPROTECTED_ERRORS) == 1) {
    SRV_LOG(WARNING, ctx, "%s", "ignoring missing protection of error message");
    return 1;
  }
  return 0;
}

// A new transaction closes what an earlier one left open.
bool start_transaction(KRVN_CMP_SRV_CTX *srv) {
  KRVN_CMP_CTX *ctx = srv->ctx;
  if (ctx->transactionID != nullptr) {
    // The text form serves only the log line, so failing to build it just skips the warning.
    Text id(i2s_ASN1_OCTET_STRING(nullptr, ctx->transactionID));
    if (id) SRV_LOG(WARNING, ctx, "Assuming that last transaction with ID=%s got aborted", id.get());
  }
  // Clearing the identifier and nonce lets the values of the new request take their place instead
  // of being compared with those of the old transaction.
  if (KRVN_CMP_CTX_set1_transactionID(ctx, nullptr) == 0 || KRVN_CMP_CTX_set1_senderNonce(ctx, nullptr) == 0)
    return false;
  // A null identifier tells the application that a new transaction begins, whereas end_transaction
  // passes the identifier of the one being closed. Here a result of 0 refuses the request.
  KRVN_RAISE_RETURN_IF(srv->clean_transaction != nullptr && srv->clean_transaction(srv, nullptr) == 0, ERR_LIB_CMP,
                       CMP_R_ERROR_PROCESSING_MESSAGE, false);
  return true;
}

// The checks made before the request is validated.
bool admit_request(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req, int type) {
  KRVN_CMP_CTX *ctx = srv->ctx;
  const GENERAL_NAME *sender = req->header->sender;
  KRVN_RAISE_RETURN_IF(sender == nullptr || sender->type != GEN_DIRNAME, ERR_LIB_CMP,
                       CMP_R_SENDER_GENERALNAME_TYPE_NOT_SUPPORTED, false);
  // Done before the remaining checks, so that an error message for a request refused below is
  // already addressed to its sender.
  if (KRVN_CMP_CTX_set1_recipient(ctx, sender->d.directoryName) == 0) return false;
  // Error messages are let through so that a waiting client can still report a failure.
  KRVN_RAISE_RETURN_IF(srv->polling != 0 && type != KRVN_CMP_PKIBODY_POLLREQ && type != KRVN_CMP_PKIBODY_ERROR,
                       ERR_LIB_CMP, CMP_R_EXPECTED_POLLREQ, false);
  if (starts_transaction(type)) return start_transaction(srv);
  KRVN_RAISE_RETURN_IF(ctx->transactionID == nullptr, ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY, false);
  return true;
}

// Asks the delayed-delivery callback; null when the request is to be
// answered now (or the error message for a later answer cannot be built).
KRVN_CMP_MSG *delayed_answer(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req) {
  // The result has three cases: 0 answers now, 1 defers the answer and starts polling, and any
  // other value reports a failure in the application.
  const int delayed = srv->delayed_delivery(srv, req);
  if (delayed == 0) return nullptr;
  Pkisi si;
  int64_t code = 0;
  const char *details = nullptr;
  if (delayed == 1) {
    srv->polling = 1;
    si = Pkisi(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_waiting, 0, nullptr));
  } else {
    si = Pkisi(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 1 << KRVN_CMP_PKIFAILUREINFO_systemFailure,
                                       "server application error"));
    // Reads the same oldest queued error as the details below, so number and text belong together.
    // With an empty queue the code is 0 and the details are null.
    code = ERR_GET_REASON(ERR_peek_error());
    details = oldest_reason_text();
  }
  if (!si) return nullptr;
  return krvn_cmp_error_new(srv->ctx, si.get(), code, details, srv->sendUnprotectedErrors);
}

// The error message for a request that got no other answer.
KRVN_CMP_MSG *error_response(KRVN_CMP_SRV_CTX *srv, const KRVN_CMP_MSG *req, bool validated) {
  KRVN_CMP_CTX *ctx = srv->ctx;
  const char *data = nullptr;
  int flags = 0;
  // data is meaningful as text only when ERR_TXT_STRING is set in flags, hence the test before it
  // is copied.
  const uint32_t err = ERR_peek_error_data(&data, &flags);
  // Copied, since building the answer queues errors of its own.
  Text details((flags & ERR_TXT_STRING) != 0 && data != nullptr && *data != '\0' ? KRVN_strdup(data) : nullptr);
  // The client needs its own transaction identifier and nonce back to match the answer. An
  // identifier already in the context is kept, as when a request other than a poll is refused
  // during polling.
  if (!validated) {
    // Best effort: the answer still goes out when these fail.
    if (ctx->transactionID == nullptr) KRVN_CMP_CTX_set1_transactionID(ctx, req->header->transactionID);
    krvn_cmp_ctx_set1_recipNonce(ctx, req->header->senderNonce);
  }
  // With no queued error the rejection still goes out, just without a reason text.
  Pkisi si(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 1 << KRVN_CMP_PKIFAILUREINFO_badRequest,
                                   err != 0 ? ERR_reason_error_string(err) : nullptr));
  if (!si) return nullptr;
  return krvn_cmp_error_new(ctx, si.get(), static_cast<int64_t>(err), details.get(), srv->sendUnprotectedErrors);
}

// Decides from the response whether the server is ready for the next transaction. No response at
// all is treated like a plain error, so a failed answer does not keep the transaction open.
bool ends_transaction(const KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *rsp) {
  switch (rsp != nullptr ? KRVN_CMP_MSG_get_bodytype(rsp) : KRVN_CMP_PKIBODY_ERROR) {
    case KRVN_CMP_PKIBODY_IP:
    case KRVN_CMP_PKIBODY_CP:
    case KRVN_CMP_PKIBODY_KUP:
      // Without implicit confirmation a certConf is still to come, so the transaction stays open.
      // A waiting answer without a certificate has the option at 0 and stays open for the same
      // reason.
      return KRVN_CMP_CTX_get_option(ctx, KRVN_CMP_OPT_IMPLICIT_CONFIRM) == 1;
    case KRVN_CMP_PKIBODY_ERROR:
      // An error message with status waiting is how delayed_answer announces polling, so it must
      // not close the transaction.
      return rsp == nullptr || krvn_cmp_is_error_with_waiting(rsp) == 0;
    case KRVN_CMP_PKIBODY_RP:
    case KRVN_CMP_PKIBODY_PKICONF:
    case KRVN_CMP_PKIBODY_GENP:
      return true;
    // Reached by a pollRep, after which the client is expected to poll again.
    default:
      return false;
  }
}

// A poll ends with its transaction: otherwise a client that abandons its
// poll would leave the server refusing every other client's requests.
void end_transaction(KRVN_CMP_SRV_CTX *srv) {
  KRVN_CMP_CTX *ctx = srv->ctx;
  srv->certReqId = kNoRequest;
  srv->polling = 0;
  // Must come before the identifier is cleared, since the application uses it to find its own
  // state. The result is ignored, as the transaction ends either way.
  if (srv->clean_transaction != nullptr) srv->clean_transaction(srv, ctx->transactionID);
  KRVN_CMP_CTX_set1_transactionID(ctx, nullptr);
  KRVN_CMP_CTX_set1_senderNonce(ctx, nullptr);
  // From here on process_certConf refuses a confirmation, because it demands -2.
  krvn_cmp_ctx_set_status(ctx, -1);
}

}  // namespace

extern "C" {

KRVN_CMP_SRV_CTX *KRVN_CMP_SRV_CTX_new(KRVN_LIB_CTX *libctx, const char *propq) {
  // Zeroing leaves the callbacks null and the switches off, so a server that is not yet
  // initialised refuses requests as unsupported.
  auto *srv = static_cast<KRVN_CMP_SRV_CTX *>(KRVN_zalloc(sizeof(KRVN_CMP_SRV_CTX)));
  if (srv == nullptr) return nullptr;
  if ((srv->ctx = KRVN_CMP_CTX_new(libctx, propq)) == nullptr) {
    KRVN_free(srv);
    return nullptr;
  }
  // The zeroed value would read as a CRMF request with identifier 0.
  srv->certReqId = kNoRequest;
  return srv;
}

void KRVN_CMP_SRV_CTX_free(KRVN_CMP_SRV_CTX *srv_ctx) {
  if (srv_ctx == nullptr) return;
  // custom_ctx is left alone; the application has to free it.
  KRVN_CMP_CTX_free(srv_ctx->ctx);
  KRVN_free(srv_ctx);
}

// Callbacks may be null for unsupported requests. delayed_delivery and clean_transaction are not
// touched, so the order of this call and KRVN_CMP_SRV_CTX_init_trans does not matter.
int KRVN_CMP_SRV_CTX_init(KRVN_CMP_SRV_CTX *srv_ctx, void *custom_ctx, KRVN_CMP_SRV_cert_request_cb_t process_cert_request,
                          KRVN_CMP_SRV_rr_cb_t process_rr, KRVN_CMP_SRV_genm_cb_t process_genm,
                          KRVN_CMP_SRV_error_cb_t process_error, KRVN_CMP_SRV_certConf_cb_t process_certConf,
                          KRVN_CMP_SRV_pollReq_cb_t process_pollReq) {
  KRVN_RAISE_RETURN_IF(srv_ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  srv_ctx->custom_ctx = custom_ctx;
  srv_ctx->process_cert_request = process_cert_request;
  srv_ctx->process_rr = process_rr;
  srv_ctx->process_genm = process_genm;
  srv_ctx->process_error = process_error;
  srv_ctx->process_certConf = process_certConf;
  srv_ctx->process_pollReq = process_pollReq;
  return 1;
}

int KRVN_CMP_SRV_CTX_init_trans(KRVN_CMP_SRV_CTX *srv_ctx, KRVN_CMP_SRV_delayed_delivery_cb_t delay,
                                KRVN_CMP_SRV_clean_transaction_cb_t clean) {
  KRVN_RAISE_RETURN_IF(srv_ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  srv_ctx->delayed_delivery = delay;
  srv_ctx->clean_transaction = clean;
  return 1;
}

KRVN_CMP_CTX *KRVN_CMP_SRV_CTX_get0_cmp_ctx(const KRVN_CMP_SRV_CTX *srv_ctx) {
  KRVN_RAISE_RETURN_IF(srv_ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  return srv_ctx->ctx;
}

void *KRVN_CMP_SRV_CTX_get0_custom_ctx(const KRVN_CMP_SRV_CTX *srv_ctx) {
  // Null is also returned when no custom context was set; only a null srv_ctx queues an error.
  KRVN_RAISE_RETURN_IF(srv_ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  return srv_ctx->custom_ctx;
}

// Generates one public setter per switch. Any nonzero value is stored as 1, so a call with 5 has
// the same effect as one with 1.
#define SRV_FLAG_SETTER(name, field)                                        \
  int KRVN_CMP_SRV_CTX_set_##name(KRVN_CMP_SRV_CTX *srv_ctx, int val) {     \
    KRVN_RAISE_RETURN_IF(srv_ctx == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0); \
    srv_ctx->field = val != 0 ? 1 : 0;                                      \
    return 1;                                                               \
  }
SRV_FLAG_SETTER(send_unprotected_errors, sendUnprotectedErrors)
SRV_FLAG_SETTER(accept_unprotected, acceptUnprotected)
SRV_FLAG_SETTER(accept_raverified, acceptRAVerified)
SRV_FLAG_SETTER(grant_implicit_confirm, grantImplicitConfirm)
#undef SRV_FLAG_SETTER

KRVN_CMP_MSG *KRVN_CMP_SRV_process_request(KRVN_CMP_SRV_CTX *srv_ctx, const KRVN_CMP_MSG *req) {
  // The handlers and error_response read header and body without testing them again. These are the
  // cases in which the caller gets null with no attempt at an error message.
  KRVN_RAISE_RETURN_IF(srv_ctx == nullptr || srv_ctx->ctx == nullptr || req == nullptr || req->body == nullptr ||
                           req->header == nullptr,
                       ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  KRVN_CMP_CTX *ctx = srv_ctx->ctx;
  SecretHidden secret(ctx);
  const int type = KRVN_CMP_MSG_get_bodytype(req);
  SRV_LOG(DEBUG, ctx, "received %s", krvn_cmp_bodytype_to_string(type));

  KRVN_CMP_MSG *rsp = nullptr;
  bool validated = false;
  if (admit_request(srv_ctx, req, type)) {
    // Runs only for an admitted request, since start_transaction must have cleared the old
    // identifier and nonce first. The result also tells error_response whether it has to copy
    // these values from the request itself.
    validated = krvn_cmp_msg_check_update(ctx, req, unprotected_exception, srv_ctx->acceptUnprotected) != 0;
    // Protection prefers the secret whenever one is set, so it has to be out of sight for a
    // signature to be chosen. Without a private key signing is impossible, and the secret then
    // stays in use. This also covers the error message for a request that failed validation.
    if (ctx->secretValue != nullptr && ctx->pkey != nullptr &&
        krvn_cmp_hdr_get_protection_nid(req->header) != kNidPasswordBasedMac)
      secret.hide();
    if (validated) {
      if (type == KRVN_CMP_PKIBODY_POLLREQ) {
        rsp = process_pollReq(srv_ctx, req);
      } else {
        // A delayed answer takes the place of normal processing. The request is not stored here,
        // so the application has to keep it and return it through process_pollReq.
        if (srv_ctx->delayed_delivery != nullptr) rsp = delayed_answer(srv_ctx, req);
        if (rsp == nullptr) rsp = process_non_polling_request(srv_ctx, req);
      }
    }
  }
  // Handlers report failure by returning null with an error queued, and all such failures meet
  // here, including refused admission and failed validation.
  if (rsp == nullptr) rsp = error_response(srv_ctx, req, validated);

  // Comes after error_response, which takes its reason and details from the same queue.
  KRVN_CMP_CTX_print_errors(ctx);
  // The secret comes back before anything further is logged or decided.
  secret.restore();
  if (rsp != nullptr)
    SRV_LOG(DEBUG, ctx, "sending %s", krvn_cmp_bodytype_to_string(KRVN_CMP_MSG_get_bodytype(rsp)));
  else
    SRV_LOG(ERR, ctx, "%s", "cannot send proper CMP response");

  // Has to precede the next step, since end_transaction sets -1 and this would otherwise make a
  // closed transaction look open to process_certConf.
  krvn_cmp_ctx_set_status(ctx, -2);
  if (ends_transaction(ctx, rsp)) end_transaction(srv_ctx);
  return rsp;
}

// Lets a client context talk to a server in the same process, with no transport between them. The
// client's transfer callback argument must be a KRVN_CMP_SRV_CTX: the cast from void pointer
// cannot check it, and only null is caught.
KRVN_CMP_MSG *KRVN_CMP_CTX_server_perform(KRVN_CMP_CTX *client_ctx, const KRVN_CMP_MSG *req) {
  KRVN_RAISE_RETURN_IF(client_ctx == nullptr || req == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  auto *srv_ctx = static_cast<KRVN_CMP_SRV_CTX *>(KRVN_CMP_CTX_get_transfer_cb_arg(client_ctx));
  KRVN_RAISE_RETURN_IF(srv_ctx == nullptr, ERR_LIB_CMP, CMP_R_TRANSFER_ERROR, nullptr);
  return KRVN_CMP_SRV_process_request(srv_ctx, req);
}

}  // extern "C"

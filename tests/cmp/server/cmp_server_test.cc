// The CMP server over a small CA (tests/cmp/srv_fixture.h): every answer
// is taken in by a client context as a real client would check it, the
// transaction rules are followed request by request, and a client context
// reaches the server in process as its transfer callback.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"
#include "tests/cmp/srv_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::cmp;

// Own takes its release function as a template argument, so strings are released through this
// plain function. The ID text in ANewRequestAbortsTheOpenTransaction is held that way.
void free_text(char *s) { KRVN_free(s); }
KRVN_CMP_CTX *cmp_of(const Srv &srv) { return KRVN_CMP_SRV_CTX_get0_cmp_ctx(srv.get()); }

// Returns a value, so a failure can only be recorded with EXPECT and not end the test. A caller
// may therefore get an empty Msg back after a recorded failure.
Msg certreq(KRVN_CMP_CTX *client, int type = KRVN_CMP_PKIBODY_IR) {
  Msg req(krvn_cmp_certreq_new(client, type, nullptr));
  EXPECT_TRUE(req) << reasons();
  return req;
}

// The server's answer, which the client must accept as a response to req.
Msg answer(const Srv &srv, KRVN_CMP_CTX *client, const KRVN_CMP_MSG *req) {
  // A request that the server turns down still yields a message here, with an ERROR body or a
  // rejecting status. An empty result means that no answer could be built at all.
  Msg rsp(KRVN_CMP_SRV_process_request(srv.get(), req));
  EXPECT_TRUE(rsp) << reasons();
  if (!rsp) return rsp;
  // Processing may leave entries in the error queue even when an answer was made. Clearing them
  // keeps the reasons printed below to those of the client's own check.
  ERR_clear_error();
  // This is more than a check: the client context takes in the answer's state, and the next
  // certConf or pollReq is built from that same context. Tests that call
  // KRVN_CMP_SRV_process_request directly skip this step.
  EXPECT_EQ(krvn_cmp_msg_check_update(client, rsp.get(), nullptr, 0), 1) << reasons();
  return rsp;
}

// Returns a pointer into rsp, so it must not outlive the message. Just the first entry of a
// response is looked at, and null means that the body kind carries no status, as with PKICONF,
// GENP or POLLREP.
const KRVN_CMP_PKISI *status_of(const KRVN_CMP_MSG *rsp) {
  switch (KRVN_CMP_MSG_get_bodytype(rsp)) {
    case KRVN_CMP_PKIBODY_IP:
    case KRVN_CMP_PKIBODY_CP:
    case KRVN_CMP_PKIBODY_KUP:
      // IP, CP and KUP bodies have the same type, so one union member serves all three.
      return sk_KRVN_CMP_CERTRESPONSE_value(rsp->body->value.ip->response, 0)->status;
    case KRVN_CMP_PKIBODY_ERROR:
      return rsp->body->value.error->pKIStatusInfo;
    case KRVN_CMP_PKIBODY_RP:
      return sk_KRVN_CMP_PKISI_value(rsp->body->value.rp->status, 0);
    default:
      return nullptr;
  }
}

// "<body> <status> <failure bits> <first status text>" of a response.
std::string outcome(const KRVN_CMP_MSG *rsp) {
  std::string out = krvn_cmp_bodytype_to_string(KRVN_CMP_MSG_get_bodytype(rsp));
  const KRVN_CMP_PKISI *si = status_of(rsp);
  // Without a status the body name is the whole outcome, for example "PKICONF".
  if (si == nullptr) return out;
  out += " " + std::to_string(krvn_cmp_pkisi_get_status(si)) + " " +
         std::to_string(krvn_cmp_pkisi_get_pkifailureinfo(si));
  // The text is optional. An accepted ip without one reads "IP 0 0", while a rejection with one
  // ends in the words of its first text.
  const ASN1_UTF8STRING *text = sk_ASN1_UTF8STRING_value(krvn_cmp_pkisi_get0_statusString(si), 0);
  // The length is passed along because the data of an ASN.1 string need not end in a zero byte.
  if (text != nullptr) out += " " + std::string(reinterpret_cast<const char *>(text->data), text->length);
  return out;
}

// The expected outcome of an error body with status 2, rejection. The failure info is a bit number
// that has to be turned into a mask to match outcome(): bit 5, for instance, would read "ERROR 2
// 32 " and then the text.
std::string rejected(int bit, const std::string &text) {
  return "ERROR 2 " + std::to_string(1 << bit) + " " + text;
}
// Has no text part, so it is meant to be compared as a prefix of an outcome.
const std::string kBadRequest = "ERROR 2 " + std::to_string(1 << KRVN_CMP_PKIFAILUREINFO_badRequest);

// The certificate of an ip, taken into the client for its certConf.
void take_cert(KRVN_CMP_CTX *client, const KRVN_CMP_MSG *ip) {
  // In a helper, ASSERT returns from the helper alone. The calling test goes on after a failure
  // here, with no new certificate in its client.
  ASSERT_EQ(KRVN_CMP_MSG_get_bodytype(ip), KRVN_CMP_PKIBODY_IP);
  const KRVN_CMP_CERTRESPONSE *crep = sk_KRVN_CMP_CERTRESPONSE_value(ip->body->value.ip->response, 0);
  // The get1 call yields a reference of our own, and set0 below passes it on to the client, so
  // nothing is freed here.
  X509 *cert = krvn_cmp_certresponse_get1_cert(client, crep);
  ASSERT_NE(cert, nullptr) << reasons();
  ASSERT_EQ(krvn_cmp_ctx_set0_newCert(client, cert), 1);
}

// Call take_cert first: the certConf speaks for the certificate held in the client. A nonzero
// certReqId replaces the one the message was built with.
Msg certconf(KRVN_CMP_CTX *client, int certReqId = 0) {
  Msg conf(krvn_cmp_certConf_new(client, 0, 0, nullptr));
  EXPECT_TRUE(conf) << reasons();
  if (conf && certReqId != 0) {
    ASN1_INTEGER_set(sk_KRVN_CMP_CERTSTATUS_value(conf->body->value.certConf, 0)->certReqId, certReqId);
    // The body changed after it was protected, so the protection has to be made anew. Otherwise
    // the server would see a broken protection rather than a wrong request id.
    EXPECT_EQ(krvn_cmp_msg_protect(client, conf.get()), 1);
  }
  return conf;
}

// Compares whole messages, not parts of them. The server's context must have been given to
// capture_log before the request, or there is nothing to find.
bool logged(const std::string &text) {
  for (const auto &l : log_lines())
    if (l.msg == text) return true;
  return false;
}

TEST(CmpServer, AnIrIsIssuedAndTheCertConfEndsTheTransaction) {
  for (bool mac : {true, false}) {
    SCOPED_TRACE(mac ? "MAC" : "signature");
    Ca ca;
    Srv srv = new_server(&ca);
    Ctx client = new_client(mac);
    capture_log(cmp_of(srv));
    // The temporary request lives until the end of the full expression, so the pointer stays valid
    // throughout the call to answer().
    Msg ip = answer(srv, client.get(), certreq(client.get()).get());
    ASSERT_TRUE(ip);
    EXPECT_EQ(outcome(ip.get()), "IP 0 0");
    // Compares two truths: the algorithm must be 782 for the MAC client and must be something else
    // for the signing one.
    EXPECT_EQ(krvn_cmp_hdr_get_protection_nid(ip->header) == 782, mac) << "answered as it was asked";
    take_cert(client.get(), ip.get());
    EXPECT_TRUE(logged("received IR") && logged("sending IP"));
    EXPECT_NE(cmp_of(srv)->transactionID, nullptr) << "open for the certConf";

    Msg conf = answer(srv, client.get(), certconf(client.get()).get());
    ASSERT_TRUE(conf);
    EXPECT_EQ(outcome(conf.get()), "PKICONF");
    EXPECT_EQ(ca.certconf_calls, 1);
    EXPECT_EQ(ca.clean_end, 1);
    EXPECT_EQ(cmp_of(srv)->transactionID, nullptr);
    // Ending the transaction also resets the status, which is now -1 and not the 0 that the ip
    // carried.
    EXPECT_EQ(KRVN_CMP_CTX_get_status(cmp_of(srv)), -1);
  }
}

TEST(CmpServer, EveryRequestKindGetsItsResponse) {
  const struct {
    int type;
    const char *outcome;
  } rows[] = {
      {KRVN_CMP_PKIBODY_CR, "CP 0 0"},
      {KRVN_CMP_PKIBODY_P10CR, "CP 0 0"},
      {KRVN_CMP_PKIBODY_RR, "RP 0 0"},
      {KRVN_CMP_PKIBODY_GENM, "GENP"},
      {KRVN_CMP_PKIBODY_ERROR, "PKICONF"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.outcome);
    // A fresh CA and server for each row let the counters start at zero and keep a cp left open by
    // one row from affecting the next.
    Ca ca;
    Srv srv = new_server(&ca);
    Ctx client = new_client(true);
    Msg req;
    switch (row.type) {
      case KRVN_CMP_PKIBODY_RR:
        // The revocation request names its certificate through the client's oldCert, so that is
        // set before the message is built.
        KRVN_CMP_CTX_set1_oldCert(client.get(), pki_cert("ee").get());
        req = Msg(krvn_cmp_rr_new(client.get()));
        break;
      case KRVN_CMP_PKIBODY_GENM:
        req = Msg(krvn_cmp_genm_new(client.get()));
        break;
      case KRVN_CMP_PKIBODY_ERROR: {
        // The status info stays owned here and is released at the end of this case, after the
        // message has been built from it.
        Own<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free> si(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 0, "no"));
        req = Msg(krvn_cmp_error_new(client.get(), si.get(), 7, "details", 0));
        break;
      }
      case KRVN_CMP_PKIBODY_P10CR: {
        Own<X509_REQ, X509_REQ_free> csr(X509_REQ_new());
        Key key = pki_key("ee");
        X509_REQ_set_pubkey(csr.get(), key.get());
        X509_REQ_set_subject_name(csr.get(), name_of("p10").get());
        // Signing comes last because the signature covers the key and the subject set above. It
        // returns the signature's length, hence the check for more than zero.
        ASSERT_GT(X509_REQ_sign(csr.get(), key.get(), EVP_sha256()), 0);
        KRVN_CMP_CTX_set1_p10CSR(client.get(), csr.get());
        req = certreq(client.get(), row.type);
        break;
      }
      default:
        req = certreq(client.get(), row.type);
    }
    ASSERT_TRUE(req) << reasons();
    Msg rsp = answer(srv, client.get(), req.get());
    ASSERT_TRUE(rsp);
    EXPECT_EQ(outcome(rsp.get()), row.outcome);
    // A cp waits for its certConf; the others are final.
    const bool final = row.type != KRVN_CMP_PKIBODY_CR && row.type != KRVN_CMP_PKIBODY_P10CR;
    // The end shows in two places that must agree: the CA's clean-up callback has run with a
    // transaction ID, and the server has dropped its own.
    EXPECT_EQ(ca.clean_end, final ? 1 : 0);
    EXPECT_EQ(cmp_of(srv)->transactionID == nullptr, final);
  }
}

TEST(CmpServer, FailuresAreAnsweredWithTheirReasons) {
  Ca ca;
  Srv srv = new_server(&ca);
  Ctx client = new_client(true);

  // Two CertReqMsgs.
  Msg two = certreq(client.get());
  // The stack owns its elements, so the second entry is a copy. Pushing the same pointer twice
  // would free it twice along with the message.
  sk_KRVN_CRMF_MSG_push(two->body->value.ir, KRVN_CRMF_MSG_dup(sk_KRVN_CRMF_MSG_value(two->body->value.ir, 0)));
  ASSERT_EQ(krvn_cmp_msg_protect(client.get(), two.get()), 1);
  Msg rsp = answer(srv, client.get(), two.get());
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_badRequest, "multiple requests not supported"));
  // The request is refused before the certificate callback is asked.
  EXPECT_EQ(ca.cert_calls, 0);

  // A certConf for another certReqId.
  KRVN_CMP_CTX_reinit(client.get());
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  take_cert(client.get(), ip.get());
  // The request was number 0, so a certConf for number 1 matches nothing and must not reach the
  // CA's callback.
  rsp = answer(srv, client.get(), certconf(client.get(), 1).get());
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_badRequest, "bad request id"));
  EXPECT_EQ(ca.certconf_calls, 0);
  EXPECT_EQ(cmp_of(srv)->transactionID, nullptr) << "a final error ends the transaction";

  // A sender that is not a directory name.
  KRVN_CMP_CTX_reinit(client.get());
  Msg dns = certreq(client.get());
  // The header owns its sender, so the old name is freed before a new one takes its place.
  GENERAL_NAME_free(dns->header->sender);
  dns->header->sender = GENERAL_NAME_new();
  dns->header->sender->type = GEN_DNS;
  dns->header->sender->d.dNSName = ASN1_IA5STRING_new();
  ASN1_STRING_set(dns->header->sender->d.dNSName, "ca.example", -1);
  // The message is not protected again after the change, so the sender's type has to be refused
  // before the stale protection is.
  rsp = Msg(KRVN_CMP_SRV_process_request(srv.get(), dns.get()));
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_badRequest, "sender generalname type not supported"));
  EXPECT_NE(rsp->header->transactionID, nullptr);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(rsp->header->transactionID, dns->header->transactionID), 0)
      << "the request's own transaction";
}

TEST(CmpServer, AFailedProofOfPossessionIsRejectedWithoutAskingTheCa) {
  Ca ca;
  Srv srv = new_server(&ca);
  Ctx client = new_client(true);
  // The client now claims that an RA has verified possession of the key instead of proving it by a
  // signature.
  KRVN_CMP_CTX_set_option(client.get(), KRVN_CMP_OPT_POPO_METHOD, KRVN_CRMF_POPO_RAVERIFIED);
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  const std::string got = outcome(ip.get());
  // Finding the text at position 0 means "starts with", which leaves the wording of the status
  // text open. The space at the end makes the number match in full, so 32 would not pass for 321.
  // The refusal comes as an ip with status 2, not as an error body.
  EXPECT_EQ(got.rfind("IP 2 " + std::to_string(1 << KRVN_CMP_PKIFAILUREINFO_badPOP) + " ", 0), 0u) << got;
  EXPECT_EQ(ca.cert_calls, 0);

  KRVN_CMP_SRV_CTX_set_accept_raverified(srv.get(), 1);
  KRVN_CMP_CTX_reinit(client.get());
  ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 0 0") << "raVerified accepted when the server is told to";
}

TEST(CmpServer, AWaitingRequestIsPolledFor) {
  Ca ca;
  // One wait and one poll: the request is put aside with status 3, the first pollReq brings polls
  // from 1 to 0 and gets a pollRep, and the second gets the request back for processing.
  ca.wait = 1;
  ca.polls = 1;
  Srv srv = new_server(&ca);
  Ctx client = new_client(true);
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 3 0");

  Msg poll(krvn_cmp_pollReq_new(client.get(), 0));
  Msg rep = answer(srv, client.get(), poll.get());
  ASSERT_TRUE(rep);
  EXPECT_EQ(outcome(rep.get()), "POLLREP");
  poll = Msg(krvn_cmp_pollReq_new(client.get(), 0));
  Msg final_ip = answer(srv, client.get(), poll.get());
  ASSERT_TRUE(final_ip);
  EXPECT_EQ(outcome(final_ip.get()), "IP 0 0");
  // The callback runs once when it answers "waiting" and once more when the stored request is
  // processed again; by then wait is 0 and a certificate is issued.
  EXPECT_EQ(ca.cert_calls, 2);
  take_cert(client.get(), final_ip.get());
  Msg conf = answer(srv, client.get(), certconf(client.get()).get());
  ASSERT_TRUE(conf);
  EXPECT_EQ(outcome(conf.get()), "PKICONF");
}

TEST(CmpServer, WhilePollingOnlyPollReqIsExpected) {
  Ca ca;
  ca.wait = 1;
  Srv srv = new_server(&ca);
  Ctx client = new_client(true);
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 3 0");
  // The same client goes on with a cr instead of a pollReq. The stored request is left in the CA,
  // whose destructor frees it.
  Msg rsp = answer(srv, client.get(), certreq(client.get(), KRVN_CMP_PKIBODY_CR).get());
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_badRequest, "expected pollreq"));
  // That error was final: the transaction is gone, and with it the poll.
  Msg poll(krvn_cmp_pollReq_new(client.get(), 0));
  // Processed directly, since what counts here is the server's view: with the transaction closed,
  // a pollReq has nothing to refer to.
  rsp = Msg(KRVN_CMP_SRV_process_request(srv.get(), poll.get()));
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_badRequest, "unexpected pkibody"));
  // ... so the next client is served again.
  Ctx next = new_client(true);
  ip = answer(srv, next.get(), certreq(next.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 0 0");
}

TEST(CmpServer, DelayedDeliveryAnswersWaitingAndKeepsTheTransaction) {
  Ca ca;
  // The delay callback stores a copy of the request and sets delay back to 0, so the request is
  // not put off a second time when it comes back.
  ca.delay = 1;
  Srv srv = new_server(&ca);
  Ctx client = new_client(true);
  Msg rsp = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(rsp);
  // Delivery is put off before the request's body is handled, so the answer is an error body with
  // status 3, waiting, and not an ip.
  EXPECT_EQ(outcome(rsp.get()), "ERROR 3 0");
  EXPECT_EQ(ASN1_INTEGER_get(rsp->body->value.error->errorCode), 0);
  EXPECT_EQ(rsp->body->value.error->errorDetails, nullptr);
  EXPECT_NE(cmp_of(srv)->transactionID, nullptr);
  EXPECT_EQ(ca.cert_calls, 0);

  Msg poll(krvn_cmp_pollReq_new(client.get(), 0));
  // With polls at 0, the first pollReq already brings the stored request back, and its answer is
  // the ip itself.
  Msg ip = answer(srv, client.get(), poll.get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 0 0") << "the deferred request comes back";

  // Any other answer of the callback is a system failure.
  KRVN_CMP_CTX_reinit(client.get());
  ca.delay = 2;
  // Stands in for an error left by the application. The server reports its reason as the
  // errorCode, so the queue must not be cleared between here and the request.
  ERR_raise(ERR_LIB_CMP, CMP_R_POLLING_FAILED);
  rsp = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_systemFailure, "server application error"));
  EXPECT_EQ(ASN1_INTEGER_get(rsp->body->value.error->errorCode), CMP_R_POLLING_FAILED);
}

TEST(CmpServer, GrantedImplicitConfirmationEndsTheTransactionAtTheIp) {
  Ca ca;
  Srv srv = new_server(&ca);
  // Implicit confirmation needs both sides: the client asks for it by option and the server grants
  // it by this flag. The second half of the test withdraws the grant alone.
  KRVN_CMP_SRV_CTX_set_grant_implicit_confirm(srv.get(), 1);
  Ctx client = new_client(true);
  KRVN_CMP_CTX_set_option(client.get(), KRVN_CMP_OPT_IMPLICIT_CONFIRM, 1);
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 0 0");
  EXPECT_EQ(krvn_cmp_hdr_has_implicitConfirm(ip->header), 1);
  // No certConf is awaited, so the clean-up for a finished transaction runs as soon as the ip is
  // made.
  EXPECT_EQ(ca.clean_end, 1);
  EXPECT_EQ(cmp_of(srv)->transactionID, nullptr);

  take_cert(client.get(), ip.get());
  // The client could still send a certConf, but the transaction it belongs to is closed, so the
  // server treats it as out of place.
  Msg rsp(KRVN_CMP_SRV_process_request(srv.get(), certconf(client.get()).get()));
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()), rejected(KRVN_CMP_PKIFAILUREINFO_badRequest, "unexpected pkibody"));

  // Asked for but not granted: the ip leaves the transaction open.
  KRVN_CMP_SRV_CTX_set_grant_implicit_confirm(srv.get(), 0);
  KRVN_CMP_CTX_reinit(client.get());
  ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(krvn_cmp_hdr_has_implicitConfirm(ip->header), 0);
  EXPECT_NE(cmp_of(srv)->transactionID, nullptr);
}

TEST(CmpServer, UnprotectedRequestsNeedTheFlag) {
  Ca ca;
  Srv srv = new_server(&ca);
  capture_log(cmp_of(srv));
  Ctx client = new_client(false);
  KRVN_CMP_CTX_set_option(client.get(), KRVN_CMP_OPT_UNPROTECTED_SEND, 1);
  Msg req = certreq(client.get());
  // Secures the premise: if the option had no effect, the request would be protected and the
  // refusal below would mean something else.
  ASSERT_EQ(req->protection, nullptr);
  Msg rsp(KRVN_CMP_SRV_process_request(srv.get(), req.get()));
  ASSERT_TRUE(rsp);
  EXPECT_EQ(outcome(rsp.get()).rfind(kBadRequest, 0), 0u) << outcome(rsp.get());
  EXPECT_EQ(ca.cert_calls, 0);

  KRVN_CMP_SRV_CTX_set_accept_unprotected(srv.get(), 1);
  KRVN_CMP_CTX_reinit(client.get());
  // Drops the lines of the refused request, so that the message looked for below must come from
  // the accepted one.
  log_lines().clear();
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 0 0");
  EXPECT_TRUE(logged("ignoring missing protection of request message"));
}

TEST(CmpServer, ANewRequestAbortsTheOpenTransaction) {
  Ca ca;
  Srv srv = new_server(&ca);
  capture_log(cmp_of(srv));
  Ctx client = new_client(true);
  Msg ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  // The ID is copied out as text now, because the next request replaces the one in the server's
  // context.
  Own<char, free_text> id(i2s_ASN1_OCTET_STRING(nullptr, cmp_of(srv)->transactionID));
  ASSERT_EQ(ca.clean_new, 1);

  // Gives the client a new transaction while the server still waits for the certConf of the first.
  KRVN_CMP_CTX_reinit(client.get());
  ip = answer(srv, client.get(), certreq(client.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(outcome(ip.get()), "IP 0 0");
  EXPECT_TRUE(logged("Assuming that last transaction with ID=" + std::string(id.get()) + " got aborted"));
  EXPECT_EQ(ca.clean_new, 2);
  // The clean-up callback counts a null ID as a new transaction and any other as an end. An
  // aborted transaction is thus seen through the second "new" call, and no end is counted.
  EXPECT_EQ(ca.clean_end, 0);
}

TEST(CmpServer, TheSharedSecretIsBackAfterASignedRequest) {
  Ca ca;
  Srv srv = new_server(&ca);
  Ctx signer = new_client(false);
  Msg ip = answer(srv, signer.get(), certreq(signer.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_NE(krvn_cmp_hdr_get_protection_nid(ip->header), 782) << "a signed request gets a signed answer";
  // The server holds both a signing key and a secret. Answering with a signature must not cost it
  // the secret, which later MAC clients depend on.
  ASSERT_NE(cmp_of(srv)->secretValue, nullptr);
  // Five bytes, the length of "insta" without its closing zero.
  EXPECT_EQ(ASN1_STRING_length(cmp_of(srv)->secretValue), 5);

  // The signer's transaction is still open, so this request also replaces it. A MAC answer shows
  // that the secret is usable again, not merely present.
  Ctx mac = new_client(true);
  ip = answer(srv, mac.get(), certreq(mac.get()).get());
  ASSERT_TRUE(ip);
  EXPECT_EQ(krvn_cmp_hdr_get_protection_nid(ip->header), 782);
}

TEST(CmpServer, AClientReachesTheServerInProcess) {
  Ca ca;
  Srv srv = new_server(&ca);
  Ctx client = new_client(true);
  KRVN_CMP_CTX_set_transfer_cb(client.get(), KRVN_CMP_CTX_server_perform);
  // The server travels as the callback's argument; KRVN_CMP_CTX_server_perform finds it there, so
  // it must be set before the first transfer.
  KRVN_CMP_CTX_set_transfer_cb_arg(client.get(), srv.get());
  Msg req = certreq(client.get());
  Msg ip(client->transfer_cb(client.get(), req.get()));
  ASSERT_TRUE(ip) << reasons();
  // The callback was called directly, without answer(), so the client has to take in the response
  // here before its certConf is built.
  ASSERT_EQ(krvn_cmp_msg_check_update(client.get(), ip.get(), nullptr, 0), 1) << reasons();
  take_cert(client.get(), ip.get());
  Msg conf = certconf(client.get());
  Msg done(client->transfer_cb(client.get(), conf.get()));
  ASSERT_TRUE(done);
  EXPECT_EQ(outcome(done.get()), "PKICONF");
  EXPECT_EQ(ca.clean_end, 1);

  // Without the argument there is no server to reach, which is reported as a transfer error; a
  // null client context is a null argument instead.
  KRVN_CMP_CTX_set_transfer_cb_arg(client.get(), nullptr);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_CTX_server_perform(client.get(), conf.get()), nullptr);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_TRANSFER_ERROR));
  EXPECT_EQ(KRVN_CMP_CTX_server_perform(nullptr, conf.get()), nullptr);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_NULL_ARGUMENT));
}

TEST(CmpServer, NullArgumentsAreRefused) {
  EXPECT_EQ(KRVN_CMP_SRV_CTX_init(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_CMP_SRV_CTX_init_trans(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_CMP_SRV_CTX_get0_cmp_ctx(nullptr), nullptr);
  EXPECT_EQ(KRVN_CMP_SRV_CTX_set_accept_unprotected(nullptr, 1), 0);
  EXPECT_EQ(KRVN_CMP_SRV_process_request(nullptr, nullptr), nullptr);
  // Five calls, one reason each: every refusal adds exactly one entry to the queue.
  EXPECT_EQ(reasons(), "103 103 103 103 103");
  // Freeing null must simply return; the test passes if this does not crash.
  KRVN_CMP_SRV_CTX_free(nullptr);
}

#ifdef QUORIX_SYSTEM_PYTHON3
// Requests made by the independent responder, protected there; the answers
// are read and their protection checked there too.
TEST(CmpServer, RequestsFromThePythonPeerAreAnswered) {
  // The secret given to the peer has to be the one new_server sets, or the MAC rows could not be
  // verified on either side.
  const std::string mac = "protect=pbm secret=696e737461";
  const struct {
    const char *kind;
    std::string args;
    const char *outcome;
  } rows[] = {
      {"ir", mac, "ip 0"},
      {"ir", "protect=sig", "ip 0"},
      {"ir", mac + " bad", "ip 2"},
      {"p10cr", mac, "cp 0"},
      {"kur", "protect=sig", "kup 0"},
      {"rr", mac, "rp 0"},
      {"genm", mac, "gen"},
      {"error", mac, "pkiconf"},
  };
  qtest::TempFolder folder("cmp_server");
  const std::string req_path = (folder.path() / "req.der").string();
  const std::string rsp_path = (folder.path() / "rsp.der").string();
  const std::string out_path = (folder.path() / "py.out").string();
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + row.args);
    PyResult res = run_python(QUORIX_SYSTEM_PYTHON3, "cmp_peer.py",
                              std::string("--request ") + row.kind + " " + req_path + " " + row.args, out_path);
    // The paths are reused for every row, so going on after a failed run could read the request of
    // the row before.
    ASSERT_EQ(res.status, 0) << res.all;
    Msg req(KRVN_CMP_MSG_read(req_path.c_str(), nullptr, nullptr));
    ASSERT_TRUE(req) << reasons();
    Ca ca;
    Srv srv = new_server(&ca);
    // There is no client context here to check the answer; the peer script does that from the
    // written file.
    Msg rsp(KRVN_CMP_SRV_process_request(srv.get(), req.get()));
    ASSERT_TRUE(rsp) << reasons();
    ASSERT_EQ(KRVN_CMP_MSG_write(rsp_path.c_str(), rsp.get()), 1);
    res = run_python(QUORIX_SYSTEM_PYTHON3, "cmp_peer.py", "--read " + rsp_path, out_path);
    EXPECT_EQ(res.line, row.outcome) << res.all;
    // The row with " bad" added is not equal to the signature arguments, so it counts as a MAC
    // request and the secret is passed to the verifier.
    const bool signed_req = row.args == "protect=sig";
    res = run_python(QUORIX_SYSTEM_PYTHON3, "verify_protection.py", rsp_path + (signed_req ? "" : " 696e737461"),
                     out_path);
    EXPECT_EQ(res.status, 0) << res.all;
    // The line must begin with the kind of protection that the request had; what follows it is
    // left open.
    EXPECT_EQ(res.line.rfind(signed_req ? "ecdsa" : "pbm", 0), 0u) << res.line;
  }
}
#endif

}  // namespace

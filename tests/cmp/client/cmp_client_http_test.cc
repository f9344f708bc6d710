// The client's transactions over real HTTP on loopback: against the
// independent Python responder (cmp_peer_http.py over
// tests/vectors/cmp/cmp_peer.py), which checks the protection of every
// request we send, and against our server behind the HTTP relay of the
// server tests (tests/cmp/http/cmp_http_server.py and cmp_srv_helper).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "tests/cmp/client_fixture.h"
#include "tests/cmp/http_peer_fixture.h"

namespace {

using namespace qtest::cmp;

// The responder's script takes the MAC secret as hex, two digits a byte, so 69 6e 73 74 61 stands
// for the five letters.
constexpr const char *kSecretHex = "696e737461";  // "insta"

class HttpPeer : public HttpPeerTest {
 protected:
  // The Python responder answering with the lines of the script.
  void start_peer(const std::vector<std::string> &lines) {
    const std::string path = (folder_.path() / "script.txt").string();
    // Opening the stream truncates the file, so a second call in the same test replaces the former
    // script instead of adding to it.
    std::ofstream out(path);
    for (const auto &l : lines) out << l << "\n";
    // The lines may still sit in the stream's buffer. Without the close here they would reach the
    // file only when the stream is destroyed, after the responder has been started on it.
    out.close();
    start(QUORIX_CMP_PEER_HTTP, path);
  }
};

// Builds a script line for a MAC-protected answer: pbm("body=pkiconf") gives "protect=pbm
// secret=696e737461 body=pkiconf".
std::string pbm(const std::string &rest) { return "protect=pbm secret=" + std::string(kSecretHex) + " " + rest; }
// Prefix for a signed answer. The trailing space separates it from the body, and users wrap it in
// a std::string because two C strings cannot be joined with +.
const char *kSig = "protect=sig signer=ra extra=ra ";

// A row is one whole transaction: the responder's first line answers the request, the second
// answers the certConf. Both lines carry the same kind of protection as the client is set up with.
TEST_F(HttpPeer, EnrolmentsAreAnsweredAsTheResponderSetThem) {
  const struct {
    const char *name;
    int type;
    bool mac;
    std::string rsp;
    int status;
  } rows[] = {
      {"ir with a MAC", KRVN_CMP_PKIBODY_IR, true, pbm("body=ip cert=ee capubs=ca"), KRVN_CMP_PKISTATUS_accepted},
      {"cr signed", KRVN_CMP_PKIBODY_CR, false, std::string(kSig) + "body=cp cert=ee", KRVN_CMP_PKISTATUS_accepted},
      {"kur with keyUpdateWarning", KRVN_CMP_PKIBODY_KUR, true, pbm("body=kup status=6 cert=ee"),
       KRVN_CMP_PKISTATUS_keyUpdateWarning},
      {"p10cr signed", KRVN_CMP_PKIBODY_P10CR, false, std::string(kSig) + "body=cp cert=ee",
       KRVN_CMP_PKISTATUS_accepted},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::string conf = row.mac ? pbm("body=pkiconf") : std::string(kSig) + "body=pkiconf";
    start_peer({row.rsp, conf});
    Ctx ctx = client(row.mac);
    // A kur updates an existing certificate, so the context has to be given that one first.
    if (row.type == KRVN_CMP_PKIBODY_KUR) KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ee").get());
    if (row.type == KRVN_CMP_PKIBODY_P10CR) {
      Own<X509_REQ, X509_REQ_free> csr(X509_REQ_new());
      X509_REQ_set_subject_name(csr.get(), name_of("Quorix P10").get());
      X509_REQ_set_pubkey(csr.get(), pki_key("ee").get());
      // The signature covers the subject and the public key, so signing comes after both are set.
      // The key is the one in the "ee" certificate that the script hands back; another key would
      // make the client reject the answer.
      X509_REQ_sign(csr.get(), pki_key("ee").get(), EVP_sha256());
      KRVN_CMP_CTX_set1_p10CSR(ctx.get(), csr.get());
    }
    X509 *cert = KRVN_CMP_exec_certreq(ctx.get(), row.type, nullptr);
    ASSERT_NE(cert, nullptr) << reasons() << requests();
    EXPECT_EQ(X509_compare_certs(cert, pki_cert("ee").get()), 0);
    EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), row.status);
    Own<KORVANE_STACK_OF(X509), free_cert_list> caPubs(KRVN_CMP_CTX_get1_caPubs(ctx.get()));
    // The count of a null list is -1, so that value means no caPubs came at all. The ir row alone
    // asks the responder for them, with capubs=ca.
    EXPECT_EQ(sk_X509_num(caPubs.get()), row.type == KRVN_CMP_PKIBODY_IR ? 1 : -1);
    const std::string sent = row.type == KRVN_CMP_PKIBODY_IR    ? "ir"
                             : row.type == KRVN_CMP_PKIBODY_CR  ? "cr"
                             : row.type == KRVN_CMP_PKIBODY_KUR ? "kur"
                                                                : "p10cr";
    // The responder logs a line for a request once it has checked its protection. A kur that runs
    // to its end leaves "kur verified" and "certConf verified".
    EXPECT_EQ(requests(), sent + " verified\ncertConf verified\n");
  }
}

TEST_F(HttpPeer, AWaitingResponderIsPolledBlockingAndNot) {
  // The responder's pollRep says 60 seconds; the pauses are recorded, not waited.
  qx_timer_set_waits(0);
  const std::vector<std::string> script = {pbm("body=ip status=3"), pbm("body=pollRep"), pbm("body=ip cert=ee"),
                                           pbm("body=pkiconf")};
  // Two pollReqs are due: the first is answered by the pollRep, the second by the final ip.
  const char *sent = "ir verified\npollReq verified\npollReq verified\ncertConf verified\n";
  start_peer(script);
  // Emptied just before the transaction, so that the record holds this run's pauses alone.
  qx_timer_clear_pauses();
  Ctx ctx = client(true);
  EXPECT_NE(KRVN_CMP_exec_certreq(ctx.get(), KRVN_CMP_PKIBODY_IR, nullptr), nullptr) << reasons();
  EXPECT_EQ(FrozenClock::pauses(), "60");
  EXPECT_EQ(requests(), sent);

  // A new responder starts again at the first script line and with an empty request log, so the
  // same expected text serves both runs.
  start_peer(script);
  qx_timer_clear_pauses();
  ctx = client(true);
  int wait = 0;
  // The result -1 means still waiting, with the seconds handed out in wait. The next call goes on
  // at once with the second pollReq, as keeping the pause is left to the caller.
  EXPECT_EQ(KRVN_CMP_try_certreq(ctx.get(), KRVN_CMP_PKIBODY_IR, nullptr, &wait), -1) << reasons();
  EXPECT_EQ(wait, 60);
  EXPECT_EQ(KRVN_CMP_try_certreq(ctx.get(), KRVN_CMP_PKIBODY_IR, nullptr, &wait), 1) << reasons();
  EXPECT_EQ(FrozenClock::pauses(), "");
  EXPECT_EQ(requests(), sent);
  // The setting belongs to no object of this test, so it is put back for the tests that follow.
  qx_timer_set_waits(1);
}

// The sent column shows how far the client went. A certificate for the wrong key is still answered
// by a certConf, hence the pkiconf in that script, while the other rows stop after the ir. The
// last two rows differ in the option alone.
TEST_F(HttpPeer, ResponsesTheClientRefuses) {
  const struct {
    const char *name;
    std::vector<std::string> script;
    int option_unprotected;
    int reason;
    const char *sent;
  } rows[] = {
      {"two CertResponses",
       {pbm("body=ip cert=ee responses=2")},
       0,
       CMP_R_MULTIPLE_RESPONSES_NOT_SUPPORTED,
       "ir verified\n"},
      {"a certificate for another key",
       {pbm("body=ip cert=san"), pbm("body=pkiconf")},
       0,
       CMP_R_CERTIFICATE_NOT_ACCEPTED,
       "ir verified\ncertConf verified\n"},
      {"keyUpdateWarning in an ip",
       {pbm("body=ip status=6 cert=ee")},
       0,
       CMP_R_ENCOUNTERED_KEYUPDATEWARNING,
       "ir verified\n"},
      {"an unprotected error, admitted",
       {std::string("protect=none body=error secret=") + kSecretHex},
       1,
       CMP_R_RECEIVED_ERROR,
       "ir verified\n"},
      {"an unprotected error, refused",
       {std::string("protect=none body=error secret=") + kSecretHex},
       0,
       CMP_R_MISSING_PROTECTION,
       "ir verified\n"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    start_peer(row.script);
    Ctx ctx = client(true);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_UNPROTECTED_ERRORS, row.option_unprotected);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), KRVN_CMP_PKIBODY_IR, nullptr), nullptr);
    const auto errs = take_errors();
    EXPECT_TRUE(has_reason(errs, row.reason)) << errors_text(errs);
    EXPECT_EQ(requests(), row.sent);
  }
}

TEST_F(HttpPeer, RevocationAndGeneralMessages) {
  start_peer({pbm("body=rp status=5"), pbm("body=genp items=1"), pbm("body=genp")});
  Ctx ctx = client(true);
  KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ee").get());
  EXPECT_EQ(KRVN_CMP_exec_RR_ses(ctx.get()), 1) << reasons();
  EXPECT_TRUE(logged("revocation accepted (PKIStatus=revocationNotification)", KRVN_CMP_LOG_WARNING));
  EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), KRVN_CMP_PKISTATUS_revocationNotification);
  // The script's items=1 yields three ITAVs and the line without items none. An empty genp gives
  // an empty list, as null would mean failure.
  for (const int count : {3, 0}) {
    ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
    Own<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itav_list> itavs(KRVN_CMP_exec_GENM_ses(ctx.get()));
    ASSERT_NE(itavs.get(), nullptr) << reasons();
    EXPECT_EQ(sk_KRVN_CMP_ITAV_num(itavs.get()), count);
  }
  EXPECT_EQ(requests(), "rr verified\ngenm verified\ngenm verified\n");
}

// Our server behind the relay: a whole enrolment, its revocation and a genm.
TEST_F(HttpPeer, OurServerBehindTheRelay) {
  start(QUORIX_CMP_HTTP_SERVER, QUORIX_CMP_SRV_HELPER);
  for (const bool mac : {true, false}) {
    SCOPED_TRACE(mac);
    Ctx ctx = client(mac);
    X509 *cert = KRVN_CMP_exec_certreq(ctx.get(), KRVN_CMP_PKIBODY_IR, nullptr);
    ASSERT_NE(cert, nullptr) << reasons();
    // The certificate belongs to the context and goes with the reinit, but the revocation that
    // follows still needs it, so a copy is kept.
    Cert enrolled(X509_dup(cert));
    ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
    KRVN_CMP_CTX_set1_oldCert(ctx.get(), enrolled.get());
    EXPECT_EQ(KRVN_CMP_exec_RR_ses(ctx.get()), 1) << reasons();
    ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
    KORVANE_STACK_OF(X509) *ca_certs = nullptr;
    EXPECT_EQ(KRVN_CMP_get1_caCerts(ctx.get(), &ca_certs), 1) << reasons();
    EXPECT_EQ(ca_certs, nullptr) << "the server echoes the question, which holds none";
  }
  // The relay logs "<connection> <body>"; the bodies in order:
  std::istringstream lines(requests());
  // The pairs are read word by word and the connection is dropped. One relay serves both rounds,
  // so the four bodies appear twice, first with the MAC and then with signatures.
  std::string connection, body, bodies;
  while (lines >> connection >> body) bodies += body + " ";
  EXPECT_EQ(bodies, "ir certConf rr genm ir certConf rr genm ");
}

}  // namespace

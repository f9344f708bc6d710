// The CMP client's exchanges and transactions against a scripted peer
// (tests/cmp/client_fixture.h): polling and its limits, the total
// time-out seen through a stopped clock, delayed delivery, unprotected
// errors, the checks of certificate and revocation responses, and the
// default certificate check; then whole transactions against our server.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "tests/cmp/client_fixture.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using namespace qtest::cmp;

constexpr int IR = KRVN_CMP_PKIBODY_IR;
constexpr int IP = KRVN_CMP_PKIBODY_IP;
constexpr int CP = KRVN_CMP_PKIBODY_CP;
constexpr int KUP = KRVN_CMP_PKIBODY_KUP;

// The PKIStatusInfo of the n-th request sent when it is a certConf or an
// error message: status, failure bits and the first text.
struct Sent {
  // No PKIStatus is -9, so a message that is absent or of another type cannot pass for accepted,
  // which is 0. A fail of 0 likewise differs from one never filled in.
  int status = -9, fail = -9;
  std::string text, details;
};
// Counts n from zero, so in "IR POLLREQ ERROR" the error is number 2. Beyond the last request the
// result keeps its -9 values, and the caller's comparison fails instead of reading past the end.
Sent sent_info(const Script &s, size_t n) {
  Sent out;
  if (n >= s.sent.size()) return out;
  const KRVN_CMP_MSG *m = s.sent[n].get();
  const KRVN_CMP_PKISI *si = nullptr;
  if (KRVN_CMP_MSG_get_bodytype(m) == KRVN_CMP_PKIBODY_CERTCONF) {
    const KRVN_CMP_CERTSTATUS *cs = sk_KRVN_CMP_CERTSTATUS_value(m->body->value.certConf, 0);
    si = cs != nullptr ? cs->statusInfo : nullptr;
    // A certConf may leave out statusInfo, which by the protocol means the certificate is
    // accepted. The failure bits then stay at -9, as none were sent.
    if (si == nullptr) out.status = KRVN_CMP_PKISTATUS_accepted;
  } else if (KRVN_CMP_MSG_get_bodytype(m) == KRVN_CMP_PKIBODY_ERROR) {
    si = m->body->value.error->pKIStatusInfo;
    const auto *d = m->body->value.error->errorDetails;
    // A null list counts -1 and an empty one 0, so this test covers both and details stays empty.
    if (sk_ASN1_UTF8STRING_num(d) > 0)
      out.details = reinterpret_cast<const char *>(ASN1_STRING_get0_data(sk_ASN1_UTF8STRING_value(d, 0)));
  }
  if (si != nullptr) {
    out.status = krvn_cmp_pkisi_get_status(si);
    out.fail = krvn_cmp_pkisi_get_pkifailureinfo(si);
    const auto *t = krvn_cmp_pkisi_get0_statusString(si);
    if (sk_ASN1_UTF8STRING_num(t) > 0)
      out.text = reinterpret_cast<const char *>(ASN1_STRING_get0_data(sk_ASN1_UTF8STRING_value(t, 0)));
  }
  return out;
}

// The ir is told to wait, the first pollReq gets the pollRep, the client pauses one second, and
// the second pollReq fetches the certificate, which the certConf then confirms.
TEST(CmpClientPolling, ABlockingRequestSleepsAsToldAndConfirmsTheFinalCertificate) {
  FrozenClock clock(std::time(nullptr));
  Script s;
  s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting), answer_pollRep(1),
             answer_certrep(IP, KRVN_CMP_PKISTATUS_accepted), answer_pkiconf()};
  Ctx ctx = scripted_client(s);
  X509 *cert = KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr);
  ASSERT_NE(cert, nullptr) << reasons();
  // The caller gets the context's own pointer and not a copy, so the test must not free it.
  EXPECT_EQ(cert, KRVN_CMP_CTX_get0_newCert(ctx.get()));
  EXPECT_EQ(s.sent_types(), "IR POLLREQ POLLREQ CERTCONF");
  EXPECT_EQ(FrozenClock::pauses(), "1");
  EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), KRVN_CMP_PKISTATUS_accepted);
  EXPECT_TRUE(logged("received 'waiting' PKIStatus, starting to poll for response"));
  EXPECT_TRUE(logged("received polling response; checkAfter = 1 seconds"));
  EXPECT_TRUE(logged("received final response after polling"));
  // The nonce of the first request is held only while an answer is outstanding; with the
  // transaction finished it has to be gone.
  EXPECT_EQ(ctx->first_senderNonce, nullptr);
}

TEST(CmpClientPolling, TheNonBlockingRequestHandsOutTheWaitAndContinuesLater) {
  FrozenClock clock(std::time(nullptr));
  Script s;
  s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting), answer_pollRep(7),
             answer_certrep(IP, KRVN_CMP_PKISTATUS_accepted), answer_pkiconf()};
  Ctx ctx = scripted_client(s);
  int wait = 0;
  EXPECT_EQ(KRVN_CMP_try_certreq(ctx.get(), IR, nullptr, &wait), -1) << reasons();
  EXPECT_EQ(wait, 7);
  EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), KRVN_CMP_PKISTATUS_waiting);
  EXPECT_NE(ctx->first_senderNonce, nullptr) << "kept for the answer to come";
  EXPECT_EQ(FrozenClock::pauses(), "");
  // The same call on the same context resumes the waiting transaction instead of opening a new
  // one, which is why a single IR shows up among the requests sent.
  EXPECT_EQ(KRVN_CMP_try_certreq(ctx.get(), IR, nullptr, &wait), 1) << reasons();
  EXPECT_NE(KRVN_CMP_CTX_get0_newCert(ctx.get()), nullptr);
  EXPECT_EQ(s.sent_types(), "IR POLLREQ POLLREQ CERTCONF");
  // Still no pause: the seven seconds were handed to the caller, and the client neither sleeps nor
  // checks that they have passed.
  EXPECT_EQ(FrozenClock::pauses(), "");
}

TEST(CmpClientPolling, AbortingAWaitingRequestSendsAnError) {
  Script s;
  s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting), answer_pollRep(3), answer_pkiconf()};
  Ctx ctx = scripted_client(s);
  int wait = 0;
  ASSERT_EQ(KRVN_CMP_try_certreq(ctx.get(), IR, nullptr, &wait), -1) << reasons();
  // Type -1 asks for no certificate but gives up the waiting transaction. The result 1 says that
  // the error message went out and was answered, here by the pkiconf.
  EXPECT_EQ(KRVN_CMP_try_certreq(ctx.get(), -1, nullptr, &wait), 1) << reasons();
  EXPECT_EQ(s.sent_types(), "IR POLLREQ ERROR");
  const Sent e = sent_info(s, 2);
  EXPECT_EQ(e.status, KRVN_CMP_PKISTATUS_rejection);
  // Zero bits is a real value here: the error message carries a status info without any failure
  // bit, whereas -9 would mean that none was found.
  EXPECT_EQ(e.fail, 0);
  EXPECT_EQ(e.text, "polling aborted");
  EXPECT_EQ(e.details, "by application");
}

TEST(CmpClientPolling, PollRepsTheClientCannotFollow) {
  struct Row {
    const char *name;
    // Nonzero runs the blocking call, which has to sleep itself; zero runs the non-blocking one,
    // which hands the seconds out.
    int sleep;
    Step poll_rep;
    int result, reason;
    std::string data;
  };
  auto two_entries = [](Script &sc, const KRVN_CMP_MSG *) {
    KRVN_CMP_MSG *m = krvn_cmp_pollRep_new(sc.peer.get(), 0, 1);
    // The list owns its entries and frees them one by one, so the second entry has to be a copy.
    // Pushing the same pointer again would free it twice.
    sk_KRVN_CMP_POLLREP_push(m->body->value.pollRep,
                             static_cast<KRVN_CMP_POLLREP *>(ASN1_item_dup(
                                 KRVN_CMP_POLLREP_it(), sk_KRVN_CMP_POLLREP_value(m->body->value.pollRep, 0))));
    // The body was changed after the message was made, so the protection is computed anew.
    // Otherwise the client would stop at the protection and not get as far as counting the
    // entries.
    return protected_again(sc, m);
  };
  // The same 5000000 seconds are refused when the client must sleep them and handed out when the
  // caller does. 2147483648 is one more than an int holds, so it cannot be stored in wait and
  // fails even without a sleep.
  const Row rows[] = {
      {"two entries", 1, two_entries, 0, CMP_R_MULTIPLE_RESPONSES_NOT_SUPPORTED, ""},
      {"beyond a pause's range", 1, answer_pollRep(5000000), 0, CMP_R_CHECKAFTER_OUT_OF_RANGE, "value = 5000000"},
      {"negative", 0, answer_pollRep(-1), 0, CMP_R_CHECKAFTER_OUT_OF_RANGE, "value = -1"},
      {"handed out unslept", 0, answer_pollRep(5000000), -1, 0, ""},
      {"beyond an int", 0, answer_pollRep(2147483648LL), 0, CMP_R_CHECKAFTER_OUT_OF_RANGE, "value = 2147483648"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    FrozenClock clock(std::time(nullptr));
    Script s;
    // Two steps are enough, since in no row does the client send another request after reading the
    // pollRep.
    s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting), row.poll_rep};
    Ctx ctx = scripted_client(s);
    ERR_clear_error();
    int wait = 0;
    // Brings both calls to one scale: 1 for a certificate, 0 for failure, and -1, from the
    // non-blocking call alone, for still waiting.
    const int got = row.sleep != 0 ? (KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr) != nullptr ? 1 : 0)
                                   : KRVN_CMP_try_certreq(ctx.get(), IR, nullptr, &wait);
    EXPECT_EQ(got, row.result);
    const auto errs = take_errors();
    if (row.reason != 0) {
      EXPECT_TRUE(has_reason(errs, row.reason)) << errors_text(errs);
      // The precise reason and the general one are both queued, so a caller can test for either.
      EXPECT_TRUE(has_reason(errs, CMP_R_POLLING_FAILED)) << errors_text(errs);
      if (!row.data.empty()) {
        EXPECT_NE(all_data(errs).find(row.data), std::string::npos) << errors_text(errs);
      }
      EXPECT_EQ(ctx->first_senderNonce, nullptr);
    } else {
      // Only the row "handed out unslept" has no reason and comes here; the value passes through
      // unchanged.
      EXPECT_EQ(wait, 5000000);
    }
    // Holds for the blocking rows too: the pollRep is judged before any pause begins.
    EXPECT_EQ(FrozenClock::pauses(), "");
  }
}

TEST(CmpClientPolling, AWaitingAnswerToAPollReqIsRefused) {
  Script s;
  // The second waiting answers the pollReq, where a pollRep or the final response is due. The
  // client may not start polling afresh, so it sends an error, and the pkiconf is there to answer
  // that.
  s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting), answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting),
             answer_pkiconf()};
  Ctx ctx = scripted_client(s);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr);
  const auto errs = take_errors();
  EXPECT_TRUE(has_reason(errs, CMP_R_UNEXPECTED_PKISTATUS)) << errors_text(errs);
  EXPECT_EQ(s.sent_types(), "IR POLLREQ ERROR");
  const Sent e = sent_info(s, 2);
  EXPECT_EQ(e.status, KRVN_CMP_PKISTATUS_rejection);
  // The failure info is a set of bits, and the constant is the number of a bit, hence the shift.
  EXPECT_EQ(e.fail, 1 << KRVN_CMP_PKIFAILUREINFO_badRequest);
  EXPECT_EQ(e.text, "polling already started");
}

TEST(CmpClientPolling, AGenmDelayedByTheServerIsPolledToItsGenp) {
  FrozenClock clock(std::time(nullptr));
  Script s;
  // A genp has no status field that could say waiting, so the server puts the delay off with an
  // error message of that status. The client must take it as the start of polling and not as a
  // failure.
  s.steps = {answer_error(KRVN_CMP_PKISTATUS_waiting), answer_pollRep(2),
             answer_genp([] { return std::vector<KRVN_CMP_ITAV *>{KRVN_CMP_ITAV_new_caCerts(nullptr)}; })};
  Ctx ctx = scripted_client(s);
  KRVN_CMP_CTX_push0_genm_ITAV(ctx.get(), KRVN_CMP_ITAV_new_caCerts(nullptr));
  Own<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itav_list> itavs(KRVN_CMP_exec_GENM_ses(ctx.get()));
  ASSERT_NE(itavs.get(), nullptr) << reasons();
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(itavs.get()), 1);
  EXPECT_EQ(s.sent_types(), "GENM POLLREQ POLLREQ");
  EXPECT_EQ(FrozenClock::pauses(), "2");
  EXPECT_TRUE(logged("received ERROR (waiting)"));
  // The waiting status noted on the way must not remain once the genp has arrived.
  EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), KRVN_CMP_PKISTATUS_accepted);
}

// ---- the total time-out, the clock stopped ----

TEST(CmpClientTimeout, TheMessageTimeoutIsNarrowedForOneExchangeOnly) {
  const int64_t t0 = std::time(nullptr);
  FrozenClock clock(t0);
  Script s;
  int seen_timeout = -1;
  Ctx ctx = scripted_client(s);
  // The step is added after the client exists because it reads the context. It looks at the option
  // in the middle of the exchange, when the narrowed value is in force.
  s.steps.push_back([&](Script &, const KRVN_CMP_MSG *) {
    seen_timeout = KRVN_CMP_CTX_get_option(ctx.get(), KRVN_CMP_OPT_MSG_TIMEOUT);
    // The deadline is t0 + 10, so the clock now stands one second past it. The null return is an
    // exchange without an answer, which has to be reported as the total time-out.
    FrozenClock::set(t0 + 11);  // the peer answers too late
    return static_cast<KRVN_CMP_MSG *>(nullptr);
  });
  KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_TOTAL_TIMEOUT, 10);
  // Zero sets no limit of its own for a message, so the exchange gets the ten seconds left of the
  // total. Afterwards the option must read 0 again, or the caller's setting would be lost.
  KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_MSG_TIMEOUT, 0);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr);
  EXPECT_EQ(seen_timeout, 10);
  EXPECT_EQ(KRVN_CMP_CTX_get_option(ctx.get(), KRVN_CMP_OPT_MSG_TIMEOUT), 0);
  const auto errs = take_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs.back().reason, CMP_R_TOTAL_TIMEOUT) << errors_text(errs);
  EXPECT_EQ(errs.back().data, "request sent: IR, expected response: IP");
}

// The total is 10 seconds and the server asks for 3. With nothing elapsed the pause is kept whole.
// At 6 seconds 4 are left and the pause is cut to 2, so two seconds stay free for the next
// exchange. At 8 the two left are just those, and polling ends without a pause.
TEST(CmpClientTimeout, AWaitBeyondTheDeadlineIsCutOrEndsThePolling) {
  const struct {
    int elapsed;  // seconds passed when the pollRep arrives
    const char *pauses;
    bool ok;
  } rows[] = {{0, "3", true}, {6, "2", true}, {8, "", false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.elapsed);
    const int64_t t0 = std::time(nullptr);
    FrozenClock clock(t0);
    Script s;
    const int elapsed = row.elapsed;
    s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting),
               [elapsed, t0](Script &sc, const KRVN_CMP_MSG *) {
                 // Moves the clock while the client waits for this answer, so the time counts as
                 // spent in the exchange before the pause is worked out.
                 FrozenClock::set(t0 + elapsed);
                 return krvn_cmp_pollRep_new(sc.peer.get(), 0, 3);
               },
               answer_certrep(IP, KRVN_CMP_PKISTATUS_accepted), answer_pkiconf()};
    Ctx ctx = scripted_client(s);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_TOTAL_TIMEOUT, 10);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr) != nullptr, row.ok);
    EXPECT_EQ(FrozenClock::pauses(), row.pauses);
    const auto errs = take_errors();
    EXPECT_EQ(has_reason(errs, CMP_R_TOTAL_TIMEOUT), !row.ok) << errors_text(errs);
  }
}

TEST(CmpClientTimeout, NothingIsSentOnceTheDeadlineHasPassed) {
  const int64_t t0 = std::time(nullptr);
  FrozenClock clock(t0);
  Script s;
  s.steps = {answer_certrep(IP, KRVN_CMP_PKISTATUS_waiting), answer_pollRep(1)};
  Ctx ctx = scripted_client(s);
  KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_TOTAL_TIMEOUT, 10);
  int wait = 0;
  ASSERT_EQ(KRVN_CMP_try_certreq(ctx.get(), IR, nullptr, &wait), -1) << reasons();
  // Exactly the deadline, with zero seconds left, already counts as passed. It was set when the ir
  // went out; had the second call started a new one, another pollReq would have been sent.
  FrozenClock::set(t0 + 10);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_try_certreq(ctx.get(), IR, nullptr, &wait), 0);
  EXPECT_TRUE(has_reason(take_errors(), CMP_R_TOTAL_TIMEOUT));
  EXPECT_EQ(s.sent_types(), "IR POLLREQ") << "the pollReq keeps the transaction's deadline";
}

// ---- error responses ----

TEST(CmpClientErrors, AnUnprotectedErrorIsAdmittedOnlyWithTheOption) {
  for (const int allow : {0, 1}) {
    SCOPED_TRACE(allow);
    Script s;
    // The arguments are the status, its text, the error code, the details and, last, true for
    // leaving the protection out. The code 0x1234 is reported below as eight hex digits, 00001234.
    s.steps = {answer_error(KRVN_CMP_PKISTATUS_rejection, "no way", 0x1234, "try later", true)};
    Ctx ctx = scripted_client(s);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_UNPROTECTED_ERRORS, allow);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr);
    const auto errs = take_errors();
    // Compares both ways: the warning must appear with the option and must be absent without it.
    EXPECT_EQ(logged("ignoring missing protection of error response", KRVN_CMP_LOG_WARNING), allow == 1);
    EXPECT_EQ(has_reason(errs, CMP_R_RECEIVED_ERROR), allow == 1) << errors_text(errs);
    if (allow == 1) {
      EXPECT_EQ(errs.back().data,
                "PKIStatus: rejection; <no failure info>; StatusString: \"no way\"; errorCode: 00001234; "
                "errorDetails: try later")
          << errors_text(errs);
      EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), KRVN_CMP_PKISTATUS_rejection);
    }
  }
}

// Defined further down beside the revocation tests, but the table of the next test already needs
// it.
Step answer_rp(int status, const char *serial);

// A response whose protection is taken off after it was made.
Step unprotected(Step make) {
  // Wraps another step. It is captured by value, because the step returned here runs long after
  // the parameter is gone.
  return [make](Script &sc, const KRVN_CMP_MSG *req) {
    KRVN_CMP_MSG *m = make(sc, req);
    ASN1_BIT_STRING_free(m->protection);
    // Nulled after the free, since the message is still to be used and freed later and would
    // otherwise free the bit string a second time.
    m->protection = nullptr;
    // The header's algorithm has to go as well, or the message would still name a protection that
    // it no longer carries.
    X509_ALGOR_free(m->header->protectionAlg);
    m->header->protectionAlg = nullptr;
    return m;
  };
}

// The option is on in every row, so the type and status of the response decide. A rejection gives
// the client nothing to rely on and is let through with a warning, whereas an acceptance without
// protection is refused.
TEST(CmpClientErrors, OnlyResponsesThatEndTheTransactionAreAdmittedUnprotected) {
  const struct {
    const char *name;
    bool rr;
    Step step;
    const char *warning;  // null: refused
    int reason;
  } rows[] = {
      {"an ip with rejection", false, unprotected(answer_certrep(IP, KRVN_CMP_PKISTATUS_rejection)),
       "ignoring missing protection of CertRepMessage with rejection status", CMP_R_REQUEST_REJECTED_BY_SERVER},
      {"an accepted ip", false, unprotected(answer_certrep(IP, KRVN_CMP_PKISTATUS_accepted)), nullptr,
       CMP_R_MISSING_PROTECTION},
      {"an rp with rejection", true, unprotected(answer_rp(KRVN_CMP_PKISTATUS_rejection, "3")),
       "ignoring missing protection of revocation response message with rejection status",
       CMP_R_REQUEST_REJECTED_BY_SERVER},
      {"an accepted rp", true, unprotected(answer_rp(KRVN_CMP_PKISTATUS_accepted, "3")), nullptr,
       CMP_R_MISSING_PROTECTION},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    s.steps = {row.step};
    Ctx ctx = scripted_client(s);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_UNPROTECTED_ERRORS, 1);
    // The rr names the certificate to revoke through this one. The "3" in the rp rows is its
    // serial number, so those answers fit the request and cannot fail for a wrong serial.
    KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ee").get());
    ERR_clear_error();
    if (row.rr) {
      EXPECT_EQ(KRVN_CMP_exec_RR_ses(ctx.get()), 0);
    } else {
      EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr);
    }
    const auto errs = take_errors();
    EXPECT_TRUE(has_reason(errs, row.reason)) << errors_text(errs);
    if (row.warning != nullptr) {
      EXPECT_TRUE(logged(row.warning, KRVN_CMP_LOG_WARNING));
    }
  }
}

TEST(CmpClientErrors, AnErrorThatIsNoRejectionAlsoReportsTheStatus) {
  Script s;
  // An error message whose status says accepted contradicts itself. The client still treats it as
  // an error and adds the odd status as the last entry of the queue.
  s.steps = {answer_error(KRVN_CMP_PKISTATUS_accepted)};
  Ctx ctx = scripted_client(s);
  ERR_clear_error();
  Own<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itav_list> itavs(KRVN_CMP_exec_GENM_ses(ctx.get()));
  EXPECT_EQ(itavs.get(), nullptr);
  const auto errs = take_errors();
  EXPECT_TRUE(has_reason(errs, CMP_R_RECEIVED_ERROR)) << errors_text(errs);
  EXPECT_EQ(errs.back().reason, CMP_R_UNEXPECTED_PKISTATUS) << errors_text(errs);
}

// ---- certificate responses ----

TEST(CmpClientCertResponse, StatusesOfTheCertResponse) {
  const struct {
    const char *name;
    int type, expect_type, status;
    bool ok;
    int reason;
    const char *sent;
  } rows[] = {
      {"grantedWithMods", IR, IP, KRVN_CMP_PKISTATUS_grantedWithMods, true, 0, "IR CERTCONF"},
      {"revocationWarning", IR, IP, KRVN_CMP_PKISTATUS_revocationWarning, true, 0, "IR CERTCONF"},
      {"keyUpdateWarning in a kup", KRVN_CMP_PKIBODY_KUR, KUP, KRVN_CMP_PKISTATUS_keyUpdateWarning, true, 0,
       "KUR CERTCONF"},
      {"keyUpdateWarning in an ip", IR, IP, KRVN_CMP_PKISTATUS_keyUpdateWarning, false,
       CMP_R_ENCOUNTERED_KEYUPDATEWARNING, "IR"},
      {"rejection", IR, IP, KRVN_CMP_PKISTATUS_rejection, false, CMP_R_REQUEST_REJECTED_BY_SERVER, "IR"},
      {"a cp for an ir", IR, CP, KRVN_CMP_PKISTATUS_accepted, false, CMP_R_UNEXPECTED_PKIBODY, "IR"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    s.steps = {answer_certrep(row.expect_type, row.status), answer_pkiconf()};
    Ctx ctx = scripted_client(s);
    if (row.type == KRVN_CMP_PKIBODY_KUR) {
      KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ee").get());
    }
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), row.type, nullptr) != nullptr, row.ok);
    const auto errs = take_errors();
    if (row.reason != 0) {
      EXPECT_TRUE(has_reason(errs, row.reason)) << errors_text(errs);
    } else {
      // Success must also leave the error queue empty, not just return a certificate.
      EXPECT_TRUE(errs.empty()) << errors_text(errs);
    }
    EXPECT_EQ(s.sent_types(), row.sent);
  }
}

TEST(CmpClientCertResponse, TwoCertResponsesAreNotSupported) {
  Script s;
  s.steps = {[](Script &sc, const KRVN_CMP_MSG *) {
    KRVN_CMP_MSG *ip = certrep(sc, IP, KRVN_CMP_PKISTATUS_accepted);
    auto *list = ip->body->value.ip->response;
    // A copy again, because the list frees each of its entries. Both responses are equal and
    // valid, so their number is the one thing to object to.
    sk_KRVN_CMP_CERTRESPONSE_push(list, static_cast<KRVN_CMP_CERTRESPONSE *>(ASN1_item_dup(
                                            KRVN_CMP_CERTRESPONSE_it(), sk_KRVN_CMP_CERTRESPONSE_value(list, 0))));
    return protected_again(sc, ip);
  }};
  Ctx ctx = scripted_client(s);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr);
  EXPECT_TRUE(has_reason(take_errors(), CMP_R_MULTIPLE_RESPONSES_NOT_SUPPORTED));
}

TEST(CmpClientCertResponse, ACertificateForAnotherKeyIsConfirmedAsRejected) {
  Script s;
  s.steps = {[](Script &sc, const KRVN_CMP_MSG *) {
               // The "san" certificate is in order but holds another public key than the one the
               // client asked to have certified.
               return certrep(sc, IP, KRVN_CMP_PKISTATUS_accepted, pki_cert("san").get());
             },
             answer_pkiconf()};
  Ctx ctx = scripted_client(s);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr);
  const auto errs = take_errors();
  ASSERT_TRUE(has_reason(errs, CMP_R_CERTIFICATE_NOT_ACCEPTED)) << errors_text(errs);
  EXPECT_EQ(errs.back().data,
            "rejecting newly enrolled cert with subject: /CN=Message Test SAN; public key in new certificate does "
            "not match our enrollment key");
  // The client does not just drop the certificate: the server learns through the certConf that it
  // was rejected and for what reason.
  EXPECT_EQ(s.sent_types(), "IR CERTCONF");
  const Sent conf = sent_info(s, 1);
  EXPECT_EQ(conf.status, KRVN_CMP_PKISTATUS_rejection);
  EXPECT_EQ(conf.fail, 1 << KRVN_CMP_PKIFAILUREINFO_incorrectData);
  // The response said accepted, but the client's own verdict replaces that status in the context.
  EXPECT_EQ(KRVN_CMP_CTX_get_status(ctx.get()), KRVN_CMP_PKISTATUS_rejection);
  EXPECT_NE(KRVN_CMP_CTX_get0_newCert(ctx.get()), nullptr) << "kept for the caller to see";
  EXPECT_TRUE(logged("rejecting newly enrolled cert with subject: /CN=Message Test SAN", KRVN_CMP_LOG_ERR));
}

// The result is a set of failure bits, with 0 for acceptance. The text pointer is left alone, so
// the client has to supply its own wording for the certConf.
int refuse_cb(KRVN_CMP_CTX *, X509 *, int, const char **) { return 1 << KRVN_CMP_PKIFAILUREINFO_badCertTemplate; }

// A certConf is left out in two cases: when the option disables it, or when the response header
// grants implicit confirmation. A refusal by the callback is still sent, and the call then returns
// null.
TEST(CmpClientCertResponse, ConfirmationFollowsTheOptionAndTheHeader) {
  const struct {
    const char *name;
    bool disable, implicit, refuse;
    const char *sent;
  } rows[] = {
      {"confirmed", false, false, false, "IR CERTCONF"},
      {"disabled", true, false, false, "IR"},
      {"implicit", false, true, false, "IR"},
      {"refused by the callback", false, false, true, "IR CERTCONF"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    const bool implicit = row.implicit;
    s.steps = {[implicit](Script &sc, const KRVN_CMP_MSG *) {
                 KRVN_CMP_MSG *ip = certrep(sc, IP, KRVN_CMP_PKISTATUS_accepted);
                 // The protection covers the header too, so the flag is set before the message is
                 // protected again on the next line.
                 if (implicit) krvn_cmp_hdr_set_implicitConfirm(ip->header);
                 return protected_again(sc, ip);
               },
               answer_pkiconf()};
    Ctx ctx = scripted_client(s);
    KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_DISABLE_CONFIRM, row.disable ? 1 : 0);
    if (row.refuse) KRVN_CMP_CTX_set_certConf_cb(ctx.get(), refuse_cb);
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr) != nullptr, !row.refuse);
    EXPECT_EQ(s.sent_types(), row.sent);
    if (row.refuse) {
      EXPECT_EQ(sent_info(s, 1).fail, 1 << KRVN_CMP_PKIFAILUREINFO_badCertTemplate);
      EXPECT_EQ(sent_info(s, 1).text, "CMP client did not accept it");
    }
    // The refused row comes last and leaves its errors in the queue; they must not reach the next
    // test.
    ERR_clear_error();
  }
}

// ---- revocation and general messages ----

Step answer_rp(int status, const char *serial) {
  return [=](Script &sc, const KRVN_CMP_MSG *) {
    Pkisi si(KRVN_CMP_STATUSINFO_new(status, 0, nullptr));
    Cert ee = pki_cert("ee");
    Own<ASN1_INTEGER, ASN1_INTEGER_free> sn(s2i_ASN1_INTEGER(nullptr, serial));
    Own<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free> cid(
        serial != nullptr ? KRVN_CRMF_CERTID_gen(X509_get0_issuer_name(ee.get()), sn.get()) : nullptr);
    return krvn_cmp_rp_new(sc.peer.get(), si.get(), cid.get(), 0);
  };
}

// Accepted and revocationNotification both count as success, the second logged as a warning. The
// answer must name the certificate asked about: its serial is 3, so "4" fails although the status
// says accepted.
TEST(CmpClientRevocation, TheRpDecides) {
  const struct {
    const char *name;
    int status;
    const char *serial;
    int ok, reason;
    const char *line;
  } rows[] = {
      {"accepted", KRVN_CMP_PKISTATUS_accepted, "3", 1, 0, "revocation accepted (PKIStatus=accepted)"},
      {"revocationNotification", KRVN_CMP_PKISTATUS_revocationNotification, "3", 1, 0,
       "revocation accepted (PKIStatus=revocationNotification)"},
      {"another serial", KRVN_CMP_PKISTATUS_accepted, "4", 0, CMP_R_WRONG_SERIAL_IN_RP, nullptr},
      {"rejection", KRVN_CMP_PKISTATUS_rejection, "3", 0, CMP_R_REQUEST_REJECTED_BY_SERVER, nullptr},
      {"keyUpdateWarning", KRVN_CMP_PKISTATUS_keyUpdateWarning, "3", 0, CMP_R_UNEXPECTED_PKISTATUS, nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Script s;
    s.steps = {answer_rp(row.status, row.serial)};
    Ctx ctx = scripted_client(s);
    KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ee").get());
    ERR_clear_error();
    EXPECT_EQ(KRVN_CMP_exec_RR_ses(ctx.get()), row.ok);
    const auto errs = take_errors();
    if (row.reason != 0) {
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(errs.back().reason, row.reason) << errors_text(errs);
      // Whatever the reason, the last error also carries the status text, so a wrong serial in an
      // accepted rp shows both facts.
      EXPECT_NE(errs.back().data.find("PKIStatus: "), std::string::npos) << errors_text(errs);
    }
    if (row.line != nullptr) {
      EXPECT_TRUE(
          logged(row.line, row.status == KRVN_CMP_PKISTATUS_accepted ? KRVN_CMP_LOG_INFO : KRVN_CMP_LOG_WARNING));
    }
  }
  // Without an old certificate there is nothing to revoke. The call fails before anything is sent,
  // so this context needs no scripted peer, and the missing reference is the single error queued.
  Ctx bare = new_client(true);
  ERR_clear_error();
  EXPECT_EQ(KRVN_CMP_exec_RR_ses(bare.get()), 0);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_MISSING_REFERENCE_CERT));
}

TEST(CmpClientGenm, AGenpWithoutValuesGivesAnEmptyList) {
  Script s;
  // With a null generator the genp carries no ITAVs. The caller gets a list of length 0, since
  // null is kept for failure.
  s.steps = {answer_genp(nullptr)};
  Ctx ctx = scripted_client(s);
  Own<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itav_list> itavs(KRVN_CMP_exec_GENM_ses(ctx.get()));
  ASSERT_NE(itavs.get(), nullptr) << reasons();
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(itavs.get()), 0);
}

// The two enrolment calls report a null context as a null argument, the other two as invalid
// arguments. The exact comparison also asks that no second error is queued.
TEST(CmpClientArgs, NullContexts) {
  EXPECT_EQ(KRVN_CMP_exec_certreq(nullptr, IR, nullptr), nullptr);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_NULL_ARGUMENT));
  EXPECT_EQ(KRVN_CMP_try_certreq(nullptr, IR, nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_NULL_ARGUMENT));
  EXPECT_EQ(KRVN_CMP_exec_RR_ses(nullptr), 0);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_INVALID_ARGS));
  EXPECT_EQ(KRVN_CMP_exec_GENM_ses(nullptr), nullptr);
  EXPECT_EQ(reasons(), std::to_string(CMP_R_INVALID_ARGS));
}

// ---- the default certificate check ----

TEST(CmpClientCertConfCb, WithATrustStoreTheNewCertificateMustValidate) {
  Ca ca;
  Cert issued(issue(&ca, pki_key("ee").get(), name_of("Quorix Client").get()));
  Cert foreign = pki_cert("ee");  // issued by the RA, which the store lacks
  const struct {
    const char *name;
    X509 *cert;
    bool partial;
    int fail;
    const char *line;
  } rows[] = {
      {"issued by the trusted CA", issued.get(), false, 0, "success validating newly enrolled cert"},
      {"issuer unknown", foreign.get(), false, 1 << KRVN_CMP_PKIFAILUREINFO_incorrectData,
       "failed to validate newly enrolled cert"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Ctx ctx = new_client(true);
    capture_log(ctx.get());
    Own<X509_STORE, X509_STORE_free> store(store_of("ca"));
    // The store given as the callback's argument is what turns real validation on; without it the
    // callback merely tries to build a chain.
    KRVN_CMP_CTX_set_certConf_cb_arg(ctx.get(), store.get());
    const char *text = nullptr;
    // Returns failure bits and not a truth value, so 0 is the good result.
    EXPECT_EQ(KRVN_CMP_certConf_cb(ctx.get(), row.cert, 0, &text), row.fail);
    EXPECT_TRUE(logged(row.line));
    Own<KORVANE_STACK_OF(X509), free_cert_list> chain(KRVN_CMP_CTX_get1_newChain(ctx.get()));
    // An empty list, 0, and no list at all, -1, are different results. The chain here is the new
    // certificate and the CA, and with both left out nothing remains.
    EXPECT_EQ(sk_X509_num(chain.get()), row.fail == 0 ? 0 : -1) << "the anchor and the certificate are left out";
  }
  // A trusted sub-CA counts as anchor only with the store's partial-chain flag, which is kept.
  Cert below(issue(&ca, pki_key("ee").get(), name_of("Quorix Client").get(), "nods"));
  for (const bool partial : {false, true}) {
    SCOPED_TRACE(partial);
    Ctx ctx = new_client(true);
    Own<X509_STORE, X509_STORE_free> store(store_of("nods"));
    // Without the flag the path has to go on to the sub-CA's own issuer, which this store lacks,
    // so the check fails with incorrectData.
    if (partial) X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    KRVN_CMP_CTX_set_certConf_cb_arg(ctx.get(), store.get());
    EXPECT_EQ(KRVN_CMP_certConf_cb(ctx.get(), below.get(), 0, nullptr),
              partial ? 0 : 1 << KRVN_CMP_PKIFAILUREINFO_incorrectData);
    Own<KORVANE_STACK_OF(X509), free_cert_list> chain(KRVN_CMP_CTX_get1_newChain(ctx.get()));
    // The sub-CA stays in the chain although it serves as the anchor here, unlike the CA in the
    // rows above. A caller needs it to present the certificate to others.
    ASSERT_EQ(sk_X509_num(chain.get()), partial ? 1 : -1);
    if (partial) {
      EXPECT_EQ(X509_compare_certs(sk_X509_value(chain.get(), 0), pki_cert("nods").get()), 0);
    }
    // Failure bits found before are handed back untouched.
    EXPECT_EQ(KRVN_CMP_certConf_cb(ctx.get(), below.get(), 5, nullptr), 5);
  }
}

TEST(CmpClientCertConfCb, WithoutTrustStoreAnApproximateChainIsBuilt) {
  Ctx ctx = new_client(true);
  capture_log(ctx.get());
  Cert ee = pki_cert("ee");
  Own<KORVANE_STACK_OF(X509), free_cert_list> untrusted(sk_X509_new_null());
  // The list takes over the released certificate and frees it at the end; keeping it in the smart
  // pointer as well would free it twice.
  sk_X509_push(untrusted.get(), pki_cert("ra").release());
  KRVN_CMP_CTX_set1_untrusted(ctx.get(), untrusted.get());
  // With no store as the argument a chain that ends early is no failure. The RA's own issuer is
  // unknown here, yet the result is 0 and the incomplete chain is kept.
  EXPECT_EQ(KRVN_CMP_certConf_cb(ctx.get(), ee.get(), 0, nullptr), 0);
  EXPECT_TRUE(logged("trying to build chain for newly enrolled cert", KRVN_CMP_LOG_DEBUG));
  EXPECT_TRUE(logged("success building approximate chain for newly enrolled cert"));
  Own<KORVANE_STACK_OF(X509), free_cert_list> chain(KRVN_CMP_CTX_get1_newChain(ctx.get()));
  ASSERT_EQ(sk_X509_num(chain.get()), 1) << "the RA; the CA behind it is not known";
  EXPECT_EQ(X509_compare_certs(sk_X509_value(chain.get(), 0), pki_cert("ra").get()), 0);
}

// When no chain can be built at all (here: the chain builder's memory runs
// out), the certificates the server sent along stand in for it.
TEST(CmpClientCertConfCb, WithoutAnyChainTheReceivedExtraCertsServe) {
  qtest::FreshOpener opener;
  // Limits the failing allocations to those made from the X.509 sources, so the client's own
  // memory requests still succeed.
  ASSERT_EQ(qtest::failing::install("crypto/x509/"), 1);
  Ctx ctx = new_client(true);
  capture_log(ctx.get());
  Cert ee = pki_cert("ee");
  Own<KORVANE_STACK_OF(X509), free_cert_list> extra(sk_X509_new_null());
  sk_X509_push(extra.get(), pki_cert("ra").release());
  ASSERT_EQ(krvn_cmp_ctx_set1_extraCertsIn(ctx.get(), extra.get()), 1);
  // Armed only now, because loading the certificates above needs the same allocator. From here the
  // first X.509 allocation fails; -1 turns this off again before the chain is read back and
  // compared.
  qtest::failing::after = 0;
  EXPECT_EQ(KRVN_CMP_certConf_cb(ctx.get(), ee.get(), 0, nullptr), 0);
  qtest::failing::after = -1;
  EXPECT_TRUE(logged("could not build approximate chain for newly enrolled cert, resorting to received extraCerts",
                     KRVN_CMP_LOG_WARNING));
  Own<KORVANE_STACK_OF(X509), free_cert_list> chain(KRVN_CMP_CTX_get1_newChain(ctx.get()));
  ASSERT_EQ(sk_X509_num(chain.get()), 1);
  EXPECT_EQ(X509_compare_certs(sk_X509_value(chain.get(), 0), pki_cert("ra").get()), 0);
  // The failed chain building may leave errors behind although the callback succeeded.
  ERR_clear_error();
}

// ---- whole transactions against our server ----

class CmpClientServer : public ::testing::TestWithParam<bool> {
 protected:
  Ctx client() {
    Ctx ctx = new_client(GetParam());
    // The transfer callback calls the server directly in this process, with srv_ as its argument,
    // so a request is answered without any network.
    KRVN_CMP_CTX_set_transfer_cb(ctx.get(), KRVN_CMP_CTX_server_perform);
    KRVN_CMP_CTX_set_transfer_cb_arg(ctx.get(), srv_.get());
    return ctx;
  }
  Ca ca_;
  // Made from ca_, so it is declared after it: members are built in this order and destroyed in
  // reverse, and the server never outlives the CA it points to.
  Srv srv_ = new_server(&ca_);
};

TEST_P(CmpClientServer, EveryEnrolmentKindThenRevocationAndGenm) {
  const struct {
    int type;
    bool needs_old, needs_csr;
  } rows[] = {{IR, false, false},
              {KRVN_CMP_PKIBODY_CR, false, false},
              {KRVN_CMP_PKIBODY_KUR, true, false},
              {KRVN_CMP_PKIBODY_P10CR, false, true}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.type);
    Ctx ctx = client();
    if (row.needs_old) KRVN_CMP_CTX_set1_oldCert(ctx.get(), pki_cert("ee").get());
    if (row.needs_csr) {
      Own<X509_REQ, X509_REQ_free> csr(X509_REQ_new());
      X509_REQ_set_subject_name(csr.get(), name_of("Quorix P10").get());
      X509_REQ_set_pubkey(csr.get(), pki_key("ee").get());
      X509_REQ_sign(csr.get(), pki_key("ee").get(), EVP_sha256());
      KRVN_CMP_CTX_set1_p10CSR(ctx.get(), csr.get());
    }
    // One CA serves the whole table and its counters run on, so a row compares with the count
    // taken just before it.
    const int confs = ca_.certconf_calls;
    X509 *cert = KRVN_CMP_exec_certreq(ctx.get(), row.type, nullptr);
    ASSERT_NE(cert, nullptr) << reasons();
    // The server issues a fresh certificate, so there is no stored one to compare with; it is
    // recognised by the key it was requested for.
    EXPECT_EQ(X509_check_private_key(cert, pki_key("ee").get()), 1);
    EXPECT_EQ(ca_.certconf_calls, confs + 1);
    Own<KORVANE_STACK_OF(X509), free_cert_list> caPubs(KRVN_CMP_CTX_get1_caPubs(ctx.get()));
    // As the server set them: an ip alone carries them.
    ASSERT_EQ(sk_X509_num(caPubs.get()), row.type == IR ? 1 : -1);
    if (row.type == IR) {
      EXPECT_EQ(X509_compare_certs(sk_X509_value(caPubs.get(), 0), pki_cert("ca").get()), 0);
    }

    Cert enrolled(X509_dup(cert));  // the context's goes with the reinit
    ASSERT_EQ(KRVN_CMP_CTX_reinit(ctx.get()), 1);
    KRVN_CMP_CTX_set1_oldCert(ctx.get(), enrolled.get());
    const int rrs = ca_.rr_calls;
    EXPECT_EQ(KRVN_CMP_exec_RR_ses(ctx.get()), 1) << reasons();
    EXPECT_EQ(ca_.rr_calls, rrs + 1);
  }
  Ctx ctx = client();
  // The list in the context takes over the ITAV. The server returns the same question, so exactly
  // one value comes back.
  KRVN_CMP_CTX_push0_genm_ITAV(ctx.get(), KRVN_CMP_ITAV_new_caCerts(nullptr));
  Own<KORVANE_STACK_OF(KRVN_CMP_ITAV), free_itav_list> itavs(KRVN_CMP_exec_GENM_ses(ctx.get()));
  ASSERT_NE(itavs.get(), nullptr) << reasons();
  EXPECT_EQ(sk_KRVN_CMP_ITAV_num(itavs.get()), 1) << "echoed";
}

TEST_P(CmpClientServer, ImplicitConfirmationAndDisabledConfirmationSendNoCertConf) {
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    Ctx ctx = client();
    if (mode == 0) {
      // Implicit confirmation needs both sides: the client has to ask for it and the server has to
      // grant it.
      KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_IMPLICIT_CONFIRM, 1);
      KRVN_CMP_SRV_CTX_set_grant_implicit_confirm(srv_.get(), 1);
    } else {
      // The server is shared by both rounds, so the grant from the first is withdrawn. The missing
      // certConf is then due to the client's option alone.
      KRVN_CMP_SRV_CTX_set_grant_implicit_confirm(srv_.get(), 0);
      KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_DISABLE_CONFIRM, 1);
    }
    const int confs = ca_.certconf_calls;
    EXPECT_NE(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr) << reasons();
    EXPECT_EQ(ca_.certconf_calls, confs);
  }
}

TEST_P(CmpClientServer, AWaitingServerIsPolled) {
  FrozenClock clock(std::time(nullptr));
  // Both are set before the request: the CA then holds the ir back and has it polled, and the
  // client sleeps the 2 seconds the server names.
  ca_.wait = 1;
  ca_.polls = 1;
  Ctx ctx = client();
  EXPECT_NE(KRVN_CMP_exec_certreq(ctx.get(), IR, nullptr), nullptr) << reasons();
  EXPECT_EQ(FrozenClock::pauses(), "2") << "the server's checkAfter";
  // An absolute count will do, since a new fixture with its own CA is made for each test.
  EXPECT_EQ(ca_.certconf_calls, 1);
}

// Runs every TEST_P above twice, with true for MAC protection and false for signatures; the names
// appear in the test output in place of an index.
INSTANTIATE_TEST_SUITE_P(Protection, CmpClientServer, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Mac" : "Signature"; });

}  // namespace

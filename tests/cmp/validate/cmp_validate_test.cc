// Checking received messages over certtool's PKI (tests/vectors/cmp/pki/):
// a table of responses from the independent responder cmp_peer.py on the
// host, the same checks over responses built here on every target, the log
// of the quiet certificate search, and the server's proof-of-possession
// check.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "platform/common/fault.h"
#include "tests/cmp/msg_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace qtest::cmp;
using Pkisi = Own<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
using Certs = std::vector<const char *>;

// The array holds six bytes, the five letters and the closing NUL. Users subtract 1 from sizeof so
// that the NUL does not become part of the secret, here and in the hex handed to the responder.
const unsigned char kSecret[] = "insta";
// Goes through OBJ_nid2obj() in the Diffie-Hellman row below, to relabel a message that was
// protected in the ordinary way.
constexpr int kNidDhBasedMac = 783;

// The default length belongs to the default secret, so a caller with another secret must pass its
// length too, as in ("other", 5). As in the other void helpers, a failing ASSERT leaves this
// function and not the test that called it, so the test runs on with the failure recorded.
void set_secret(KRVN_CMP_CTX *ctx, const unsigned char *secret = kSecret, int len = sizeof kSecret - 1) {
  ASSERT_EQ(KRVN_CMP_CTX_set1_secretValue(ctx, secret, len), 1);
}
// An empty list still installs a store, just one without certificates. That is a different case
// from no store at all: for the same signed response the table below expects "145 140" with the
// empty store and "179 140" with none.
void trust(KRVN_CMP_CTX *ctx, const Certs &names) {
  X509_STORE *store = X509_STORE_new();
  for (const char *n : names) X509_STORE_add_cert(store, pki_cert(n).get());
  // set0 hands the store over to the context, so there is no free here. A caller must not keep the
  // pointer as its own.
  ASSERT_EQ(KRVN_CMP_CTX_set0_trustedStore(ctx, store), 1);
}
// release() makes the stack the owner of each certificate. The context is given the list by a set1
// call and keeps its own hold, so the local stack is freed together with its certificates.
void set_untrusted(KRVN_CMP_CTX *ctx, const Certs &names) {
  KORVANE_STACK_OF(X509) *certs = sk_X509_new_null();
  for (const char *n : names) sk_X509_push(certs, pki_cert(n).release());
  ASSERT_EQ(KRVN_CMP_CTX_set1_untrusted(ctx, certs), 1);
  sk_X509_pop_free(certs, X509_free);
}
// A pinned certificate takes the place of the search for a signer, and its subject becomes the
// sender the client expects: a response signed by another name ends with reason 106.
void pin(KRVN_CMP_CTX *ctx, const char *name) { ASSERT_EQ(KRVN_CMP_CTX_set1_srvCert(ctx, pki_cert(name).get()), 1); }
void option(KRVN_CMP_CTX *ctx, int opt, int val) { ASSERT_EQ(KRVN_CMP_CTX_set_option(ctx, opt, val), 1); }

// A client that sends its requests unprotected under its own name and
// asks for the end entity's key.
Ctx client() {
  // The context starts with neither secret, trust store nor pinned certificate. Each test adds
  // what its case needs, so a row with an empty setup really has nothing to check a message with.
  Ctx ctx = new_ctx();
  KRVN_CMP_CTX_set_option(ctx.get(), KRVN_CMP_OPT_UNPROTECTED_SEND, 1);
  KRVN_CMP_CTX_set1_subjectName(ctx.get(), name_of("Quorix Client").get());
  KRVN_CMP_CTX_set0_newPkey(ctx.get(), 1, pki_key("ee").release());
  return ctx;
}
// Building a request also changes the context: it sets the transaction ID and a new sender nonce,
// which the response must match. A second call therefore makes the first request's nonce outdated.
// The function returns a value, so it can use EXPECT but not ASSERT, and callers may get a null
// message after a failure.
Msg request(KRVN_CMP_CTX *ctx) {
  Msg req(krvn_cmp_certreq_new(ctx, KRVN_CMP_PKIBODY_IR, nullptr));
  EXPECT_TRUE(req) << reasons();
  return req;
}

// The admission callback's answers for flag 0 and flag 1, and its calls.
int g_admit_unprotected = 0;
// Both answers are globals because the callback is a plain function without an argument for test
// data. The table loops set them back to 0 before a row's setup, which may raise one of them.
int g_admit_invalid = 0;
int g_admit_calls = 0;
// With invalid_protection 0 the message had no protection; otherwise its protection did not
// verify. Separate answers let a row admit one case and show that the other is still refused.
int admit(const KRVN_CMP_CTX *, const KRVN_CMP_MSG *, int invalid_protection, int) {
  g_admit_calls++;
  return invalid_protection != 0 ? g_admit_invalid : g_admit_unprotected;
}

// "a b c" ends with "b c".
bool ends_with(const std::string &got, const std::string &tail) {
  // The tail must start at a whole number, not inside one. For "103 155 140" and "155 140" the
  // lengths are 11 and 7, so the comparison starts at index 4 and the character at index 3 must be
  // a space; "1155 140" fails that test. An empty tail matches anything.
  return tail.empty() || (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0 &&
                          (got.size() == tail.size() || got[got.size() - tail.size() - 1] == ' '));
}
// Searches every line captured since the log was last cleared, so a test that wants the lines of
// one call must clear the log just before it.
bool logged(const std::string &text) {
  for (const auto &l : log_lines())
    if (l.msg.find(text) != std::string::npos) return true;
  return false;
}

// ---- responses built here: every target ----

// A server answering the client's last request: its transaction ID, and
// the client's sender nonce as recipient nonce.
Ctx server_for(KRVN_CMP_CTX *cli) {
  // Call this after request(), since it copies the client's nonce and transaction ID as they are
  // at that moment. A request built later gives the client a new nonce, and the server still
  // answers the earlier one.
  Ctx srv = new_ctx();
  EXPECT_EQ(KRVN_CMP_CTX_set1_transactionID(srv.get(), cli->transactionID), 1);
  EXPECT_EQ(krvn_cmp_ctx_set1_recipNonce(srv.get(), cli->senderNonce), 1);
  KRVN_CMP_CTX_set1_subjectName(srv.get(), name_of("Quorix Server").get());
  return srv;
}
// The certificate and key are looked up under the same name, so they belong together. Without this
// call or set_secret() the server context has nothing to protect its message with.
void sign_as(KRVN_CMP_CTX *srv, const char *name) {
  ASSERT_EQ(KRVN_CMP_CTX_set1_cert(srv, pki_cert(name).get()), 1);
  ASSERT_EQ(KRVN_CMP_CTX_set1_pkey(srv, pki_key(name).get()), 1);
}

struct OwnRow {
  const char *what;
  // Runs before the request is built, so that the request and the check see the same context.
  std::function<void(KRVN_CMP_CTX *cli)> client_setup;
  // Returns a message that the loop then owns. A row may alter the message after it was protected,
  // to reach a state the normal constructors do not produce.
  std::function<KRVN_CMP_MSG *(KRVN_CMP_CTX *srv)> respond;
  bool with_callback;
  int result;
  // Compared with the end of the reason list, because deeper layers may have queued reasons of
  // their own before it. Unused when the result is 1.
  const char *reasons_tail;
};

TEST(CmpValidate, ResponsesBuiltHereAreCheckedAsTheRulesSay) {
  // Being static, these two can be used in the rows' lambdas without a capture. They also stay
  // alive for as long as the lambdas are called.
  static const Pkisi accepted(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_accepted, 0, nullptr));
  static const Pkisi rejected(KRVN_CMP_STATUSINFO_new(KRVN_CMP_PKISTATUS_rejection, 0, nullptr));
  auto mac = [](KRVN_CMP_CTX *srv) {
    set_secret(srv);
    return krvn_cmp_genp_new(srv, nullptr);
  };
  // The version is changed after genp_new() has already protected the message, and the header is
  // covered by the MAC. The message is therefore protected a second time; otherwise the pvno 3 row
  // would fail on its MAC and the pvno 1 row would not show the version check alone.
  auto mac_with_pvno = [](int pvno) {
    // pvno is captured by value because the returned lambda runs in the loop, long after the outer
    // call has ended.
    return [pvno](KRVN_CMP_CTX *srv) {
      set_secret(srv);
      KRVN_CMP_MSG *m = krvn_cmp_genp_new(srv, nullptr);
      krvn_cmp_hdr_set_pvno(m->header, pvno);
      krvn_cmp_msg_protect(srv, m);
      return m;
    };
  };
  auto signed_by_ra = [](KRVN_CMP_CTX *srv) {
    sign_as(srv, "ra");
    return krvn_cmp_genp_new(srv, nullptr);
  };
  // Several rows differ in one thing from a row that passes, so the reason tells which check
  // refused the message. The ends also show how far the check came: wrong versions, transactions,
  // nonces and senders stop with their own reason, while failures in verifying the protection add
  // 140 after it.
  const OwnRow rows[] = {
      {"MAC, right secret", [](KRVN_CMP_CTX *c) { set_secret(c); }, mac, false, 1, ""},
      {"MAC, wrong secret",
       [](KRVN_CMP_CTX *c) { set_secret(c, reinterpret_cast<const unsigned char *>("other"), 5); }, mac, false, 0,
       "155 140"},
      {"MAC, no secret", [](KRVN_CMP_CTX *) {}, mac, false, 0, "178 140"},
      {"signature, pinned server certificate", [](KRVN_CMP_CTX *c) { pin(c, "ra"); }, signed_by_ra, false, 1, ""},
      {"signature, pinned certificate of another", [](KRVN_CMP_CTX *c) { pin(c, "ee"); }, signed_by_ra, false, 0,
       "106"},
      {"signature, chain to the trusted CA", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, signed_by_ra, false, 1, ""},
      {"signature, nothing trusted", [](KRVN_CMP_CTX *c) { trust(c, {}); }, signed_by_ra, false, 0, "145 140"},
      {"signature, a secret but no trust store", [](KRVN_CMP_CTX *c) { set_secret(c); }, signed_by_ra, false, 0,
       "179 140"},
      {"pvno 3 accepted", [](KRVN_CMP_CTX *c) { set_secret(c); }, mac_with_pvno(3), false, 1, ""},
      {"pvno 1", [](KRVN_CMP_CTX *c) { set_secret(c); }, mac_with_pvno(1), false, 0, "153"},
      {"another transaction",
       [](KRVN_CMP_CTX *c) { set_secret(c); },
       [](KRVN_CMP_CTX *srv) {
         set_secret(srv);
         // Without an ID in the server context the message gets one that is not the client's. The
         // secret is right, so the ID is the one thing that can be refused.
         KRVN_CMP_CTX_set1_transactionID(srv, nullptr);
         return krvn_cmp_genp_new(srv, nullptr);
       },
       false, 0, "152"},
      {"no recipient nonce",
       [](KRVN_CMP_CTX *c) { set_secret(c); },
       [](KRVN_CMP_CTX *srv) {
         set_secret(srv);
         // Drops the nonce that server_for() copied, so the response carries none. The MAC is made
         // afterwards and is right, which leaves the nonce check to fail.
         krvn_cmp_ctx_set1_recipNonce(srv, nullptr);
         return krvn_cmp_pollRep_new(srv, 0, 5);
       },
       false, 0, "148"},
      {"Diffie-Hellman based MAC",
       [](KRVN_CMP_CTX *c) { set_secret(c); },
       [](KRVN_CMP_CTX *srv) {
         set_secret(srv);
         KRVN_CMP_MSG *m = krvn_cmp_genp_new(srv, nullptr);
         // Swaps the algorithm in the finished message and leaves the protection bits as they
         // were. The client then meets an algorithm it does not handle and reports 154, instead of
         // the 155 of a MAC that does not match.
         X509_ALGOR_set0(m->header->protectionAlg, OBJ_nid2obj(kNidDhBasedMac), V_ASN1_UNDEF, nullptr);
         return m;
       },
       false, 0, "154 140"},
      {"an algorithm but no protection",
       [](KRVN_CMP_CTX *c) { set_secret(c); },
       [](KRVN_CMP_CTX *srv) {
         set_secret(srv);
         KRVN_CMP_MSG *m = krvn_cmp_genp_new(srv, nullptr);
         ASN1_BIT_STRING_free(m->protection);
         // The pointer must be cleared after the free, because the loop frees the whole message
         // later. The header still names an algorithm, so this goes through the protection check
         // and ends in "143 140", while the unprotected errors below end in 143 alone.
         m->protection = nullptr;
         return m;
       },
       false, 0, "143 140"},
      {"an expected sender, a sender that is no directory name",
       [](KRVN_CMP_CTX *c) { pin(c, "ra"); },
       [](KRVN_CMP_CTX *srv) {
         sign_as(srv, "ra");
         KRVN_CMP_MSG *m = krvn_cmp_genp_new(srv, nullptr);
         ASN1_IA5STRING *dns = ASN1_IA5STRING_new();
         ASN1_STRING_set(dns, "ra.example", -1);
         // The old sender is freed before its place is taken, and set0_value hands the DNS string
         // to the new name, so the message owns both. The change also spoils the signature, but
         // the list ends in 150 without 140: the kind of sender name is checked before the
         // signature.
         GENERAL_NAME_free(m->header->sender);
         m->header->sender = GENERAL_NAME_new();
         GENERAL_NAME_set0_value(m->header->sender, GEN_DNS, dns);
         return m;
       },
       false, 0, "150"},
      {"unprotected error without callback", [](KRVN_CMP_CTX *) {},
       [](KRVN_CMP_CTX *srv) { return krvn_cmp_error_new(srv, rejected.get(), 0, nullptr, 1); }, false, 0, "143"},
      {"unprotected error admitted by the callback", [](KRVN_CMP_CTX *) { g_admit_unprotected = 1; },
       [](KRVN_CMP_CTX *srv) { return krvn_cmp_error_new(srv, rejected.get(), 0, nullptr, 1); }, true, 1, ""},
      {"unprotected error, callback admitting only bad protection",
       [](KRVN_CMP_CTX *) { g_admit_invalid = 1; },
       [](KRVN_CMP_CTX *srv) { return krvn_cmp_error_new(srv, rejected.get(), 0, nullptr, 1); }, true, 0, "143"},
      {"wrong MAC admitted by the callback",
       [](KRVN_CMP_CTX *c) {
         set_secret(c, reinterpret_cast<const unsigned char *>("other"), 5);
         // The secret is wrong, so the check fails as in the second row, and then the callback is
         // asked with flag 1 and accepts the message.
         g_admit_invalid = 1;
       },
       mac, true, 1, ""},
      {"an ip with caPubs",
       [](KRVN_CMP_CTX *c) { set_secret(c); },
       [](KRVN_CMP_CTX *srv) {
         set_secret(srv);
         const Cert ee = pki_cert("ee");
         const Cert ca = pki_cert("ca");
         KORVANE_STACK_OF(X509) *pubs = sk_X509_new_null();
         // The stack borrows the certificate that ca owns, so below sk_X509_free() frees just the
         // stack and not its contents. The message outlives ee, ca and pubs, and so has to hold
         // its own references.
         sk_X509_push(pubs, ca.get());
         KRVN_CMP_MSG *m = krvn_cmp_certrep_new(srv, KRVN_CMP_PKIBODY_IP, 0, accepted.get(), ee.get(), nullptr,
                                                nullptr, pubs, 0);
         sk_X509_free(pubs);
         return m;
       },
       false, 1, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // Must come before client_setup, which raises one of the two answers in some rows. Otherwise a
    // row would inherit the answer of the row before it.
    g_admit_unprotected = g_admit_invalid = 0;
    Ctx cli = client();
    row.client_setup(cli.get());
    Msg req = request(cli.get());
    // Built after the request, because it needs the nonce that the request has just set.
    Ctx srv = server_for(cli.get());
    Msg resp(row.respond(srv.get()));
    ASSERT_TRUE(resp) << reasons();
    // Building the messages may leave errors behind, which would be mistaken for reasons of the
    // check.
    ERR_clear_error();
    EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), row.with_callback ? admit : nullptr, 0), row.result);
    const std::string got = reasons();
    // A plain success must leave the error queue empty. A success granted by the callback may
    // still carry the reasons of the failed check, so those rows accept any list.
    EXPECT_TRUE(row.result == 1 ? got.empty() || row.with_callback : ends_with(got, row.reasons_tail)) << got;
    if (row.result == 1) {
      // The transaction state follows the response.
      EXPECT_EQ(octets_text(cli->recipNonce), octets_text(resp->header->senderNonce));
      EXPECT_EQ(octets_text(cli->transactionID), octets_text(resp->header->transactionID));
    }
  }
}

TEST(CmpValidate, AFirstTransactionTakesTheIdAndAResentRequestsNonceCountsExceptForPolling) {
  Ctx cli = client();
  set_secret(cli.get());
  Msg first = request(cli.get());
  // Keeps nonce N1 of the first request. The second request below replaces senderNonce with N2,
  // and after that first_senderNonce is the one place where the client still knows N1.
  ASSERT_EQ(krvn_cmp_ctx_set1_first_senderNonce(cli.get(), cli->senderNonce), 1);
  // The server is built between the two requests, so it answers with N1. The genp is accepted
  // through the stored first nonce; the pollRep with the same N1 is compared with N2 and refused
  // with 148.
  Ctx srv = server_for(cli.get());
  set_secret(srv.get());
  Msg again = request(cli.get());  // a new sender nonce; the server answers the first
  for (int type : {KRVN_CMP_PKIBODY_GENP, KRVN_CMP_PKIBODY_POLLREP}) {
    SCOPED_TRACE(type);
    Msg resp(type == KRVN_CMP_PKIBODY_GENP ? krvn_cmp_genp_new(srv.get(), nullptr)
                                           : krvn_cmp_pollRep_new(srv.get(), 0, 1));
    ASSERT_TRUE(resp);
    const ASN1_OCTET_STRING *sent = cli->senderNonce;
    ERR_clear_error();
    EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0), type == KRVN_CMP_PKIBODY_GENP ? 1 : 0);
    EXPECT_EQ(reasons(), type == KRVN_CMP_PKIBODY_GENP ? "" : "148");
    // Compares the pointers, not the contents: checking a response must leave the client's own
    // nonce object in place, also when it fails.
    EXPECT_EQ(cli->senderNonce, sent);
  }
  // Without transaction ID the client takes the response's.
  Ctx fresh = client();
  set_secret(fresh.get());
  Msg req = request(fresh.get());
  // Removed after the request was built, so the client is in the state of a transaction whose ID
  // it does not know yet. The sender nonce stays and must still match.
  ASSERT_EQ(KRVN_CMP_CTX_set1_transactionID(fresh.get(), nullptr), 1);
  Ctx srv2 = server_for(fresh.get());
  set_secret(srv2.get());
  KRVN_CMP_CTX_set1_transactionID(srv2.get(), nullptr);
  Msg resp(krvn_cmp_genp_new(srv2.get(), nullptr));
  ASSERT_TRUE(resp);
  ASSERT_EQ(krvn_cmp_msg_check_update(fresh.get(), resp.get(), nullptr, 0), 1) << reasons();
  EXPECT_EQ(octets_text(fresh->transactionID), octets_text(resp->header->transactionID));
  // A missing context or message gives 0 and queues no reason, which the empty list at the end
  // confirms for both calls.
  EXPECT_EQ(krvn_cmp_msg_check_update(nullptr, resp.get(), nullptr, 0), 0);
  EXPECT_EQ(krvn_cmp_msg_check_update(fresh.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(reasons(), "");
}

TEST(CmpValidate, ExtraCertsAreCachedUnlessAskedNotToAndManyAreWarnedAbout) {
  for (int no_cache : {0, 1}) {
    SCOPED_TRACE(no_cache);
    Ctx cli = client();
    trust(cli.get(), {"ca"});
    // One certificate is in the list from the start and comes again in the response. Caching must
    // skip the duplicate: 1 + 11 - 1 = 11, not 12.
    set_untrusted(cli.get(), {"ed"});
    if (no_cache != 0) option(cli.get(), KRVN_CMP_OPT_NO_CACHE_EXTRACERTS, 1);
    capture_log(cli.get());
    Msg req = request(cli.get());
    Ctx srv = server_for(cli.get());
    sign_as(srv.get(), "ra");
    // Eleven extraCerts: the RA, then ten more.
    KORVANE_STACK_OF(X509) *out = sk_X509_new_null();
    for (const char *n : {"ca", "ee", "ed", "noski", "old_ca", "old_ra", "nods", "gpp_root", "gpp_srv", "gpp_ee"})
      sk_X509_push(out, pki_cert(n).release());
    ASSERT_EQ(KRVN_CMP_CTX_set1_extraCertsOut(srv.get(), out), 1);
    // The server context holds its own list after the set1 call, so this one goes with its
    // certificates.
    sk_X509_pop_free(out, X509_free);
    Msg resp(krvn_cmp_genp_new(srv.get(), nullptr));
    ASSERT_TRUE(resp);
    ASSERT_EQ(sk_X509_num(resp->extraCerts), 11);
    EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0), 1) << reasons();
    EXPECT_TRUE(logged("received CMP message contains 11 extraCerts"));
    // "ed" was there already; the other ten are new.
    EXPECT_EQ(sk_X509_num(cli->untrusted), no_cache != 0 ? 1 : 11);
    // Holds in both rounds: without caching, the extraCerts still serve to find the signer of this
    // message, and the signer is remembered apart from the untrusted list.
    EXPECT_NE(cli->validatedSrvCert, nullptr);
  }
}

TEST(CmpValidate, APinnedCertificateWithoutSigningUsageFailsWithItsPrintUnlessUsageIsIgnored) {
  for (int ignore : {0, 1}) {
    SCOPED_TRACE(ignore);
    Ctx cli = client();
    // The same certificate is pinned and signs, so name and signature both fit and its key usage
    // is the one thing left to object to.
    pin(cli.get(), "nods");
    if (ignore != 0) option(cli.get(), KRVN_CMP_OPT_IGNORE_KEYUSAGE, 1);
    Msg req = request(cli.get());
    Ctx srv = server_for(cli.get());
    sign_as(srv.get(), "nods");
    Msg resp(krvn_cmp_genp_new(srv.get(), nullptr));
    ASSERT_TRUE(resp);
    ERR_clear_error();
    // The loop variable doubles as the expected result: 0 refuses the message, 1 accepts it.
    EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0), ignore);
    const auto errs = take_errors();
    if (ignore != 0) {
      EXPECT_TRUE(errs.empty()) << errors_text(errs);
      continue;
    }
    // The queue is read oldest first, from the cause to the outermost failure. The count is exact,
    // so an additional or missing entry on this path fails the test.
    ASSERT_EQ(errs.size(), 4u) << errors_text(errs);
    EXPECT_EQ(errs[0].reason, CMP_R_MISSING_KEY_USAGE_DIGITALSIGNATURE);
    EXPECT_EQ(errs[1].reason, CMP_R_ERROR_VALIDATING_SIGNATURE);
    EXPECT_NE(errs[1].data.find("Message Test Non-Signer"), std::string::npos) << errs[1].data;
    EXPECT_EQ(errs[2].reason, CMP_R_SRVCERT_DOES_NOT_VALIDATE_MSG);
    EXPECT_EQ(errs[3].reason, CMP_R_ERROR_VALIDATING_PROTECTION);
  }
}

TEST(CmpValidate, TheQuietSearchLogsOnlyWhenNoCandidateSucceedsAndRestoresTheCallback) {
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted);
    Ctx cli = client();
    trust(cli.get(), trusted ? Certs{"ca"} : Certs{"ed"});
    capture_log(cli.get());
    Msg req = request(cli.get());
    Ctx srv = server_for(cli.get());
    sign_as(srv.get(), "ra");
    Msg resp(krvn_cmp_genp_new(srv.get(), nullptr));
    ASSERT_TRUE(resp);
    // Drops what building the request logged, so the lines found below come from the check.
    log_lines().clear();
    ERR_clear_error();
    EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0), trusted ? 1 : 0);
    // The search swaps the log callback while it runs. It must put the client's own back after a
    // success as well as after a failure.
    EXPECT_EQ(cli->log_cb, log_into);
    // The details of each candidate appear when the search as a whole fails, and stay out of the
    // log when a signer was found.
    EXPECT_EQ(logged(" considering "), !trusted);
    EXPECT_EQ(logged("trying to verify msg signature with a valid cert that.."), !trusted);
    EXPECT_EQ(logged("successfully validated signature-based CMP message protection using trust store"), trusted);
    if (!trusted) {
      EXPECT_TRUE(logged("matches msg sender    = /O=Quorix Tests/CN=Message Test RA"));
      EXPECT_TRUE(logged("msg signature validates but cert path validation failed"));
      const auto errs = take_errors();
      ASSERT_GE(errs.size(), 2u);
      // The last entry is the general failure, so the one that names the missing signer is the
      // second from the end.
      const Err &last = errs[errs.size() - 2];
      EXPECT_EQ(last.reason, CMP_R_NO_SUITABLE_SENDER_CERT);
      // rfind() with position 0 can match at the start alone, which makes this a prefix test. The
      // key identifier that follows is left open.
      EXPECT_EQ(last.data.rfind("for msg sender name = /O=Quorix Tests/CN=Message Test RA and for msg senderKID = ", 0),
                0u)
          << last.data;
    }
  }
}

TEST(CmpValidate, TheValidatedCertificateIsTriedFirstAndDroppedWhenItNoLongerValidates) {
  Ctx cli = client();
  trust(cli.get(), {"ca"});
  // Nothing else keeps the signer's certificate once its message is gone:
  // dropping it from the cache must not free what is checked again.
  option(cli.get(), KRVN_CMP_OPT_NO_CACHE_EXTRACERTS, 1);
  Msg req = request(cli.get());
  Ctx srv = server_for(cli.get());
  sign_as(srv.get(), "ra");
  Msg resp(krvn_cmp_genp_new(srv.get(), nullptr));
  ASSERT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0), 1) << reasons();
  ASSERT_NE(cli->validatedSrvCert, nullptr);
  // Frees the message and the server, the other holders of the RA's certificate. From here on the
  // client's validatedSrvCert keeps it alive alone.
  resp.reset();
  srv.reset();
  // The next response comes from another signer the CA issued.
  Msg req2 = request(cli.get());
  Ctx srv2 = server_for(cli.get());
  // The cached signer is the RA, whose key cannot verify this signature. The client has to give it
  // up and search the extraCerts of the new message, and the name checked at the end shows that
  // the cache now holds the new signer.
  sign_as(srv2.get(), "ed");
  Msg resp2(krvn_cmp_genp_new(srv2.get(), nullptr));
  ASSERT_EQ(krvn_cmp_msg_check_update(cli.get(), resp2.get(), nullptr, 0), 1) << reasons();
  ASSERT_NE(cli->validatedSrvCert, nullptr);
  EXPECT_EQ(name_text(X509_get0_subject_name(cli->validatedSrvCert)), "/CN=Message Test Ed25519");
}

// Every failing allocation on the way is survived without a leak, and
// with NO_CACHE_EXTRACERTS the untrusted list is left as it was, whatever
// step failed.
TEST(CmpValidate, AFailingAllocationLeavesTheUntrustedListAsItWas) {
  Ctx cli = client();
  trust(cli.get(), {"ca"});
  set_untrusted(cli.get(), {"ee"});
  option(cli.get(), KRVN_CMP_OPT_NO_CACHE_EXTRACERTS, 1);
  capture_log(cli.get());
  Msg req = request(cli.get());
  Ctx srv = server_for(cli.get());
  sign_as(srv.get(), "ed");
  KORVANE_STACK_OF(X509) *out = sk_X509_new_null();
  sk_X509_push(out, pki_cert("ra").release());
  ASSERT_EQ(KRVN_CMP_CTX_set1_extraCertsOut(srv.get(), out), 1);
  sk_X509_pop_free(out, X509_free);
  Msg resp(krvn_cmp_genp_new(srv.get(), nullptr));
  ASSERT_TRUE(resp);
  ASSERT_EQ(sk_X509_num(resp->extraCerts), 2);
  const Own<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free> nonce(ASN1_OCTET_STRING_dup(cli->senderNonce));
  bool done = false;
  // Each round lets a later allocation fail, until one round ends without the fault having fired.
  // That n lies beyond the last allocation of the check, so every step has had its failure by
  // then. The bound of 20000 stops a loop that would not end.
  for (long n = 0; n < 20000 && !done; n++) {
    // The signer cached from the try before would shorten this one.
    krvn_cmp_ctx_set1_validatedSrvCert(cli.get(), nullptr);
    // The nonce taken from the response in an earlier round is dropped too, so that each round
    // starts from the same state and the count of allocations stays comparable.
    krvn_cmp_ctx_set1_recipNonce(cli.get(), nullptr);
    qx_fault_arm(n);
    const int ok = krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0);
    // Read before the fault is disarmed, while the answer still belongs to this round.
    const bool fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    ERR_clear_error();
    EXPECT_EQ(cli->log_cb, log_into);
    // The response's two certificates are needed during the check but must be gone from the list
    // afterwards, leaving the one set above. ASSERT stops at once, since a list that has grown
    // would spoil the rounds that follow.
    ASSERT_EQ(sk_X509_num(cli->untrusted), 1) << n;
    done = !fired;
    if (done) {
      // The round without a failure must succeed. It shows that the earlier failures left nothing
      // behind in the context that breaks a later check.
      EXPECT_EQ(ok, 1) << n << " " << reasons();
    }
  }
  // Fails if the bound was reached first, in which case the later allocations were not tried.
  EXPECT_TRUE(done);
}

TEST(CmpValidate, CertificatePathsNeedAStoreAndAValidChain) {
  Ctx ctx = new_ctx();
  const Cert ra = pki_cert("ra");
  EXPECT_EQ(KRVN_CMP_validate_cert_path(ctx.get(), nullptr, ra.get()), 0);
  EXPECT_EQ(reasons(), "144");
  EXPECT_EQ(KRVN_CMP_validate_cert_path(nullptr, nullptr, ra.get()), 0);
  // The exact match relies on the reasons() call above having emptied the queue; otherwise the 144
  // from before would still be in front.
  EXPECT_EQ(reasons(), "103");
  X509_STORE *store = X509_STORE_new();
  X509_STORE_add_cert(store, pki_cert("ca").get());
  EXPECT_EQ(KRVN_CMP_validate_cert_path(ctx.get(), store, ra.get()), 1);
  X509_STORE *old = X509_STORE_new();
  X509_STORE_add_cert(old, pki_cert("old_ca").get());
  const Cert old_ra = pki_cert("old_ra");
  capture_log(ctx.get());
  // The issuer is in the store, so the chain can be built, and still the path is refused.
  EXPECT_EQ(KRVN_CMP_validate_cert_path(ctx.get(), old, old_ra.get()), 0);
  // The reasons went to the log.
  EXPECT_TRUE(logged("potentially invalid certificate")) << reasons();
  // Unlike in trust(), the stores were just lent to the check, so the test frees them itself.
  X509_STORE_free(store);
  X509_STORE_free(old);
  EXPECT_EQ(KRVN_CMP_validate_msg(nullptr, nullptr), 0);
  EXPECT_EQ(reasons(), "103");
}

TEST(CmpValidate, TheServerChecksTheProofOfPossession) {
  Ctx cli = client();
  Msg ir = request(cli.get());
  // The client context also plays the server here: the proof is checked with the public key inside
  // the request, not with a key from the context.
  EXPECT_EQ(krvn_cmp_verify_popo(cli.get(), ir.get(), 0), 1) << reasons();
  // A broken signature.
  KRVN_CRMF_MSG *crm = sk_KRVN_CRMF_MSG_value(ir->body->value.ir, 0);
  ASN1_BIT_STRING *sig = crm->popo->value.signature->signature;
  // Flips the lowest bit of the last signature byte. The length stays the same, so the request is
  // still well formed and the signature alone is wrong. sig points into ir, so the message itself
  // is changed.
  sig->data[sig->length - 1] ^= 1;
  EXPECT_EQ(krvn_cmp_verify_popo(cli.get(), ir.get(), 0), 0);
  EXPECT_FALSE(reasons().empty());
  // A PKCS#10 request whose key is not the one that signed it.
  Own<X509_REQ, X509_REQ_free> csr(X509_REQ_new());
  X509_REQ_set_subject_name(csr.get(), name_of("p10").get());
  X509_REQ_set_pubkey(csr.get(), pki_key("ee").get());
  ASSERT_GT(X509_REQ_sign(csr.get(), pki_key("ee").get(), EVP_sha256()), 0);
  Ctx p10 = client();
  ASSERT_EQ(KRVN_CMP_CTX_set1_p10CSR(p10.get(), csr.get()), 1);
  Msg good(krvn_cmp_certreq_new(p10.get(), KRVN_CMP_PKIBODY_P10CR, nullptr));
  ASSERT_TRUE(good);
  EXPECT_EQ(krvn_cmp_verify_popo(p10.get(), good.get(), 0), 1) << reasons();
  // Replaces the public key after signing. The signature was made with the key of "ee" and is now
  // checked against that of "ra", which ends in 149. The call before, on the untouched request,
  // shows that nothing else is wrong with it.
  X509_REQ_set_pubkey(good->body->value.p10cr, pki_key("ra").get());
  EXPECT_EQ(krvn_cmp_verify_popo(p10.get(), good.get(), 0), 0);
  EXPECT_TRUE(ends_with(reasons(), "149"));
  // A genm carries no certificate request, so there is no proof to look at. That is an error with
  // a reason of its own and not a pass.
  Msg genm(krvn_cmp_msg_create(cli.get(), KRVN_CMP_PKIBODY_GENM));
  EXPECT_EQ(krvn_cmp_verify_popo(cli.get(), genm.get(), 0), 0);
  EXPECT_EQ(reasons(), "146");
  EXPECT_EQ(krvn_cmp_verify_popo(cli.get(), nullptr, 0), 0);
  EXPECT_EQ(reasons(), "");
}

// ---- responses from the independent responder: the host ----

#ifdef QUORIX_SYSTEM_PYTHON3
struct PeerRow {
  // The rows work like those of OwnRow, but the response is described by arguments for the script
  // instead of being built by a lambda.
  const char *what;
  std::function<void(KRVN_CMP_CTX *)> setup;
  std::string args;  // "@first": the hex of the first sender nonce
  bool with_callback;
  int result;
  const char *reasons_tail;
  // Null means that the row does not check the signer, as for MAC-protected messages.
  const char *validated = nullptr;  // the signer taken, by name
  const char *log_line = nullptr;   // logged on the way
};

class Peer {
 public:
  // The request, the response and the script's output each have a fixed name in this folder, so
  // every answer overwrites the one before. A message must be read back before the next is asked
  // for, which answer() does.
  Peer() : folder_("cmp_validate") {}
  std::string path(const char *name) const { return (folder_.path() / name).string(); }
  // The responder's answer to req, read back under the client's context.
  Msg answer(KRVN_CMP_CTX *cli, const KRVN_CMP_MSG *req, const std::string &args) {
    write_file(path("req.der"), qtest::crmf::der_of(req, i2d_KRVN_CMP_MSG));
    const PyResult res = run_python(QUORIX_SYSTEM_PYTHON3, "cmp_peer.py",
                                    path("req.der") + " " + path("resp.der") + " " + args, path("peer.out"));
    // A failing script is recorded here and the read is tried all the same. Callers therefore
    // still have to check that the message is not null.
    EXPECT_EQ(res.status, 0) << res.all;
    return Msg(KRVN_CMP_MSG_read(path("resp.der").c_str(), cli->libctx, cli->propq));
  }

 private:
  qtest::TempFolder folder_;
};

// Works on its own copy of args. Each search starts again from the beginning, so value must not
// contain token or the loop would not end. With token "@first" and value "0A0B", "recip=@first x"
// becomes "recip=0A0B x".
std::string replaced(std::string args, const std::string &token, const std::string &value) {
  for (size_t at; (at = args.find(token)) != std::string::npos;) args.replace(at, token.size(), value);
  return args;
}

TEST(CmpValidate, TheIndependentRespondersMessagesValidateAsTheRulesSay) {
  // The script takes the secret in hex: the five letters become "secret=696e737461", again without
  // the NUL.
  const std::string secret = "secret=" + qtest::hex(kSecret, sizeof kSecret - 1);
  const std::string ra_kid = octets_text(X509_get0_subject_key_id(pki_cert("ra").get()));
  // Most rows come in pairs that differ in one argument or one option, so a failing row can be
  // read against the one that passes. Rows with the tail "145 140" are those where no candidate
  // was accepted as signer.
  const PeerRow rows[] = {
      {"MAC, right secret", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm " + secret, false, 1, ""},
      {"MAC, wrong secret", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm secret=6f74686572", false, 0,
       "155 140", nullptr, "verifying PBM-based CMP message protection failed"},
      {"MAC, no secret", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "protect=pbm " + secret, false, 0, "178 140"},
      {"pvno 1", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm pvno=1 " + secret, false, 0, "153"},
      {"pvno 3", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm pvno=3 " + secret, false, 1, ""},
      {"another transaction ID", [](KRVN_CMP_CTX *c) { set_secret(c); },
       "protect=pbm tid=00112233 " + secret, false, 0, "152"},
      {"another recipient nonce", [](KRVN_CMP_CTX *c) { set_secret(c); },
       "protect=pbm recip=00112233 " + secret, false, 0, "148"},
      {"the first sender nonce, genp", [](KRVN_CMP_CTX *c) { set_secret(c); },
       "protect=pbm body=genp recip=@first " + secret, false, 1, ""},
      {"the first sender nonce, pollRep", [](KRVN_CMP_CTX *c) { set_secret(c); },
       "protect=pbm body=pollRep recip=@first " + secret, false, 0, "148"},
      {"kup, cp, rp and pkiconf under a MAC", [](KRVN_CMP_CTX *c) { set_secret(c); },
       "protect=pbm body=kup cert=ee " + secret, false, 1, ""},
      {"cp", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm body=cp status=3 " + secret, false, 1, ""},
      {"rp", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm body=rp " + secret, false, 1, ""},
      {"pkiconf", [](KRVN_CMP_CTX *c) { set_secret(c); }, "protect=pbm body=pkiconf " + secret, false, 1, ""},
      {"signer in extraCerts", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "signer=ra extra=ra", false, 1, "", "ra"},
      {"Ed25519 signer in extraCerts", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "signer=ed extra=ed", false, 1, "",
       "ed"},
      {"signer in untrusted",
       [](KRVN_CMP_CTX *c) {
         // The response carries no extraCerts, so the signer can come from the untrusted list
         // alone, and the CA in the store completes its chain.
         trust(c, {"ca"});
         set_untrusted(c, {"ra"});
       },
       "signer=ra", false, 1, "", "ra"},
      {"signer in the store", [](KRVN_CMP_CTX *c) { trust(c, {"ca", "ra"}); }, "signer=ra", false, 1, "", "ra"},
      {"signer whose issuer is no CA", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "signer=ee extra=ee,ra", false, 0,
       "145 140", nullptr, "msg signature validates but cert path validation failed"},
      {"RSA signature of the trusted CA itself, usage ignored",
       [](KRVN_CMP_CTX *c) {
         // Again without extraCerts: the candidate is the store's own certificate. The validated
         // signer is not checked in this row.
         trust(c, {"ca"});
         option(c, KRVN_CMP_OPT_IGNORE_KEYUSAGE, 1);
       },
       "signer=ca", false, 1, ""},
      {"a twin whose key identifier differs is passed over",
       [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "signer=ra extra=ra_twin,ra", false, 1, "", "ra"},
      {"senderKID matching no candidate", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); },
       "signer=ra kid=0102 extra=ra", false, 0, "145 140", nullptr, " does not match senderKID    = 01:02"},
      {"signer without digitalSignature", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "signer=nods extra=nods",
       false, 0, "145 140", nullptr, "msg signature verification failed"},
      {"signer without digitalSignature, usage ignored",
       [](KRVN_CMP_CTX *c) {
         // The same message as in the row above. The option turns "145 140" into a success, so the
         // key usage was the one obstacle.
         trust(c, {"ca"});
         option(c, KRVN_CMP_OPT_IGNORE_KEYUSAGE, 1);
       },
       "signer=nods extra=nods", false, 1, "", "nods"},
      {"signer under an expired CA", [](KRVN_CMP_CTX *c) { trust(c, {"old_ca"}); }, "signer=old_ra extra=old_ra",
       false, 0, "145 140", nullptr, "cert has expired"},
      {"pinned server certificate", [](KRVN_CMP_CTX *c) { pin(c, "ra"); }, "signer=ra", false, 1, ""},
      {"pinned certificate's subject expected", [](KRVN_CMP_CTX *c) { pin(c, "ra"); }, "signer=ee", false, 0,
       "106"},
      {"expected sender not the sender",
       [](KRVN_CMP_CTX *c) {
         trust(c, {"ca"});
         // The same arguments pass in "signer in extraCerts". Here the name is compared first and
         // the result is 106, however good the signature and chain are.
         KRVN_CMP_CTX_set1_expected_sender(c, name_of("Someone Else").get());
       },
       "signer=ra extra=ra", false, 0, "106"},
      {"3GPP mode: the enrolled certificate chains to the self-issued extraCert",
       [](KRVN_CMP_CTX *c) {
         // The trusted CA does not cover this signer, as the row without the option shows. In this
         // mode gpp_root from the extraCerts may serve as anchor, on condition that the newly
         // enrolled gpp_ee chains to it as well.
         trust(c, {"ca"});
         option(c, KRVN_CMP_OPT_3GPP_EXTRACERTS_FOR_IR, 1);
       },
       "signer=gpp_srv extra=gpp_srv,gpp_root cert=gpp_ee", false, 1, "", "gpp_srv"},
      {"3GPP mode: the enrolled certificate chains elsewhere",
       [](KRVN_CMP_CTX *c) {
         // Same signer and extraCerts, but the enrolled "ee" does not chain to gpp_root. The
         // second attempt is made, as the log line shows, and still fails.
         trust(c, {"ca"});
         option(c, KRVN_CMP_OPT_3GPP_EXTRACERTS_FOR_IR, 1);
       },
       "signer=gpp_srv extra=gpp_srv,gpp_root cert=ee", false, 0, "145 140", nullptr,
       "normal mode failed; trying now 3GPP mode trusting extraCerts"},
      {"3GPP mode not asked for", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); },
       "signer=gpp_srv extra=gpp_srv,gpp_root cert=gpp_ee", false, 0, "145 140"},
      {"3GPP mode only for an ip",
       [](KRVN_CMP_CTX *c) {
         // The arguments of the passing 3GPP row with body=cp added: the option alone does not
         // open the mode for other kinds of response.
         trust(c, {"ca"});
         option(c, KRVN_CMP_OPT_3GPP_EXTRACERTS_FOR_IR, 1);
       },
       "signer=gpp_srv body=cp extra=gpp_srv,gpp_root cert=gpp_ee", false, 0, "145 140"},
      {"unprotected error, no callback", [](KRVN_CMP_CTX *) {}, "protect=none body=error", false, 0, "143"},
      {"unprotected error, callback admits flag 0", [](KRVN_CMP_CTX *) { g_admit_unprotected = 1; },
       "protect=none body=error", true, 1, ""},
      {"unprotected error, callback admits only flag 1", [](KRVN_CMP_CTX *) { g_admit_invalid = 1; },
       "protect=none body=error", true, 0, "143"},
      {"signed error validated", [](KRVN_CMP_CTX *c) { trust(c, {"ca"}); }, "signer=ra body=error extra=ra", false,
       1, ""},
  };
  Peer peer;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    g_admit_unprotected = g_admit_invalid = 0;
    Ctx cli = client();
    row.setup(cli.get());
    capture_log(cli.get());
    // Two requests are made so that the client has both a first and a current nonce. Rows with
    // "@first" answer with the first one; the others answer the second request, which is the one
    // the script reads.
    Msg first = request(cli.get());
    ASSERT_EQ(krvn_cmp_ctx_set1_first_senderNonce(cli.get(), cli->senderNonce), 1);
    // Taken as text before the script runs, because the script gets the nonce as an argument in
    // hex.
    const std::string first_nonce = octets_text(cli->first_senderNonce);
    Msg req = request(cli.get());
    Msg resp = peer.answer(cli.get(), req.get(), replaced(row.args, "@first", first_nonce));
    ASSERT_TRUE(resp) << reasons();
    ERR_clear_error();
    // Lines logged while building the requests must not satisfy a row's log_line.
    log_lines().clear();
    EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), row.with_callback ? admit : nullptr, 0), row.result);
    const std::string got = reasons();
    if (row.result == 0) {
      EXPECT_TRUE(ends_with(got, row.reasons_tail)) << got;
    } else if (!row.with_callback) {
      EXPECT_EQ(got, "");
    }
    EXPECT_EQ(cli->log_cb, log_into);
    if (row.log_line != nullptr) {
      EXPECT_TRUE(logged(row.log_line)) << row.log_line;
    }
    if (row.validated != nullptr) {
      ASSERT_NE(cli->validatedSrvCert, nullptr);
      // Zero means the same certificate. The twin row depends on this: comparing subject names
      // might not tell the twin from the certificate that signed.
      EXPECT_EQ(X509_compare_certs(cli->validatedSrvCert, pki_cert(row.validated).get()), 0);
    }
  }
}

// A signer trusted in the 3GPP mode for an ip stays cached; a later
// message of another kind from it has no enrolled certificate to hold to
// the same anchors, and is refused rather than read as an ip.
TEST(CmpValidate, TheThreeGppModeHoldsOnlyForAnIpEvenForTheCachedSigner) {
  Peer peer;
  Ctx cli = client();
  trust(cli.get(), {"ca"});
  option(cli.get(), KRVN_CMP_OPT_3GPP_EXTRACERTS_FOR_IR, 1);
  Msg req = request(cli.get());
  Msg ip = peer.answer(cli.get(), req.get(), "signer=gpp_srv extra=gpp_srv,gpp_root cert=gpp_ee");
  ASSERT_TRUE(ip);
  // This success is the precondition of the test, since it leaves gpp_srv cached as the validated
  // signer.
  ASSERT_EQ(krvn_cmp_msg_check_update(cli.get(), ip.get(), nullptr, 0), 1) << reasons();
  ASSERT_NE(cli->validatedSrvCert, nullptr);
  Msg req2 = request(cli.get());
  // The same signer and extraCerts as before, under a body that has no enrolled certificate.
  Msg genp = peer.answer(cli.get(), req2.get(), "signer=gpp_srv body=genp items=1 extra=gpp_srv,gpp_root");
  ASSERT_TRUE(genp);
  EXPECT_EQ(krvn_cmp_msg_check_update(cli.get(), genp.get(), nullptr, 0), 0);
  EXPECT_TRUE(ends_with(reasons(), "145 140"));
  // The refusal also empties the cache, so the signer does not stay on as validated for later
  // messages.
  EXPECT_EQ(cli->validatedSrvCert, nullptr);
}

TEST(CmpValidate, CaPubsOfAMacProtectedResponseBecomeTrusted) {
  Peer peer;
  Ctx cli = client();
  set_secret(cli.get());
  // The store starts with one certificate, and the capubs argument below adds two: 1 + 2 = 3. The
  // client has the secret as well, which is what the response is verified with.
  trust(cli.get(), {"ca"});
  Msg req = request(cli.get());
  Msg resp = peer.answer(cli.get(), req.get(),
                         "protect=pbm cert=ee capubs=gpp_root,ra secret=" + qtest::hex(kSecret, sizeof kSecret - 1));
  ASSERT_TRUE(resp);
  ASSERT_EQ(krvn_cmp_msg_check_update(cli.get(), resp.get(), nullptr, 0), 1) << reasons();
  // get1 returns a list with references of its own, so it is freed together with its certificates
  // and the store is left untouched.
  KORVANE_STACK_OF(X509) *all = X509_STORE_get1_all_certs(cli->trustedStore);
  EXPECT_EQ(sk_X509_num(all), 3);
  sk_X509_pop_free(all, X509_free);
}

TEST(CmpValidate, RequestsFromTheResponderHaveTheirProofChecked) {
  Peer peer;
  // A bare context is enough: no secret or trust is set, as the proof of possession depends on the
  // request alone. It is shared by all rounds, so a refused request must not disturb the next one.
  Ctx srv = new_ctx();
  for (const char *kind : {"ir", "cr", "kur"}) {
    for (bool bad : {false, true}) {
      SCOPED_TRACE(std::string(kind) + (bad ? " bad" : " good"));
      const PyResult res =
          run_python(QUORIX_SYSTEM_PYTHON3, "cmp_peer.py",
                     std::string("--request ") + kind + " " + peer.path("req.der") + (bad ? " bad" : ""),
                     peer.path("peer.out"));
      ASSERT_EQ(res.status, 0) << res.all;
      Msg req(KRVN_CMP_MSG_read(peer.path("req.der").c_str(), nullptr, nullptr));
      ASSERT_TRUE(req);
      EXPECT_EQ(krvn_cmp_verify_popo(srv.get(), req.get(), 0), bad ? 0 : 1);
      const std::string got = reasons();
      // A refusal must leave at least one reason and a success none, which also shows that no
      // errors carry over from one round to the next.
      EXPECT_EQ(got.empty(), !bad) << got;
    }
  }
}
#endif

}  // namespace

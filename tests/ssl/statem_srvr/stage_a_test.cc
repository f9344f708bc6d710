// The first stage of deciding on a ClientHello, over the fixtures of
// tests/vectors/ssl/statem_srvr/client_hellos.txt changed one field at a
// time: compression lists, signalling suites, the suite after a
// HelloRetryRequest, a resumed session whose suite is gone, the
// session-secret callback's length, and the client-hello callback's
// retries before the stage completes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;
using MethodFn = const SSL_METHOD *(*)();

// Record 0 is the RFC 8448 TLS 1.3 hello and record 1 the TLS 1.2 one, as the helpers below use
// them, so reordering the vector file changes what these tests send.
Bytes fixture(size_t i) {
  return qtest::unhex(qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/statem_srvr/client_hellos.txt").at(i).at("Body"));
}

// The TLS 1.2 fixture: version, random, a 32-byte id, then these.
Bytes tls12_hello(const Bytes &suites, const Bytes &compressions) {
  Bytes b = fixture(1);
  // 2 + 32 + 1 + 32 = 67 bytes are kept; the fixture's own suites, compression list and extensions
  // are cut off and rebuilt below.
  b.resize(2 + 32 + 1 + 32);
  // The suites' length has two bytes and the high one is fixed at 0, so the list must stay under
  // 256 bytes: four bytes of suites give 00 04.
  b.push_back(0);
  b.push_back(static_cast<unsigned char>(suites.size()));
  b.insert(b.end(), suites.begin(), suites.end());
  // An empty list still leaves its length byte 0. Nothing is appended after the methods, so these
  // hellos carry no extensions.
  b.push_back(static_cast<unsigned char>(compressions.size()));
  b.insert(b.end(), compressions.begin(), compressions.end());
  return b;
}

// RFC 8448's hello with the compression list {0, 1}.
Bytes tls13_hello_compressing() {
  Bytes b = fixture(0);
  // The terms are version, random, an empty session id's length byte, the suites' length and three
  // two-byte suites, which makes 43.
  const size_t at = 2 + 32 + 1 + 2 + 6;  // the compression list's length
  // Guards the offset: if the fixture's layout changed, the edits below would corrupt some other
  // field.
  EXPECT_EQ(b.at(at), 1);
  b[at] = 2;
  // Index 43 holds the length and 44 the null method, so the new method goes in at 45 and 01 00
  // becomes 02 00 01. The extensions' length counts only what follows it and stays right.
  b.insert(b.begin() + static_cast<long>(at) + 2, 1);
  return b;
}

struct Server : qtest::Endpoint {
  explicit Server(MethodFn m) : Endpoint(m()) {
    sc->server = 1;
    sc->statem.hand_state = KRVN_HS_SR_CLIENT_HELLO;
  }
  // Processing and stage A; the hello's views point into body.
  int stage_a(const Bytes &body) {
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    // No row expects -1, so a hello that fails to parse cannot pass for a refusal by stage A.
    if (tls_process_client_hello(sc, &pkt) != KRVN_PROCESS_CONTINUE_PROCESSING) return -1;
    return tls_early_post_process_client_hello(sc);
  }
};

// Stage A stands on the version negotiation and the extension framework.
bool negotiation_built() {
  Server s(TLS_any_version_server_method);
  CLIENTHELLO_MSG hello{};
  hello.legacy_version = TLS1_2_VERSION;
  RAW_EXTENSION raw[TLSEXT_IDX_num_builtins] = {};
  hello.pre_proc_exts = raw;
  hello.pre_proc_exts_len = TLSEXT_IDX_num_builtins;
  int dgrd = 0;
  PACKET empty;
  packet_null_init(&empty);
  RAW_EXTENSION *collected = nullptr;
  size_t n = 0;
  const bool collects = tls_collect_extensions(s.sc, &empty, EXT_CTX_CLIENT_HELLO, &collected, &n, 1) == 1;
  KRVN_free(collected);
  // Collection reports success as 1 and the version choice as 0. The choice is tried only when the
  // collection worked.
  return collects && ssl_choose_server_version(s.sc, &hello, &dgrd) == 0;
}

// Takes the two wire bytes of a suite, such as 0x1303, and adds the flag that the lookup by id
// expects.
const SSL_CIPHER *suite(uint32_t id) { return ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | id); }

// Returns success with a length of 600, so nothing but the check of that length can stop the
// handshake.
int long_secret_cb(SSL *, void *, int *len, KORVANE_STACK_OF(SSL_CIPHER) *, const SSL_CIPHER **, void *) {
  *len = 600;
  return 1;
}

// The body is a function so that it is built inside the loop, once setup has prepared the
// connection.
struct Row {
  const char *name;
  MethodFn method;
  std::function<Bytes()> body;
  std::function<void(Server &)> setup;
  int result;
  int alert;   // when the result is 0
  int reason;  // when the result is 0
};

TEST(ClientHelloStageA, Decisions) {
  if (!negotiation_built()) GTEST_SKIP() << "version negotiation and the extension framework are not built here";
  const auto none = [](Server &) {};
  // In the suite lists C0 2F is a real suite, while 00 FF and 56 00 are the renegotiation and
  // fallback signalling values. With no extensions in the TLS 1.2 hellos, the fallback row
  // negotiates TLS 1.2 on a server that also speaks 1.3.
  const std::vector<Row> rows = {
      {"tls12 accepts {1, 0}", tlsv1_2_server_method, [] { return tls12_hello({0xC0, 0x2F}, {1, 0}); }, none, 1, 0,
       0},
      {"empty compression list", tlsv1_2_server_method, [] { return tls12_hello({0xC0, 0x2F}, {}); }, none, 0,
       SSL_AD_DECODE_ERROR, SSL_R_NO_COMPRESSION_SPECIFIED},
      {"no null compression", tlsv1_2_server_method, [] { return tls12_hello({0xC0, 0x2F}, {1}); }, none, 0,
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_COMPRESSION_ALGORITHM_MISSING},
      {"tls13 refuses {0, 1}", tlsv1_3_server_method, tls13_hello_compressing, none, 0, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_INVALID_COMPRESSION_ALGORITHM},
      {"renegotiation scsv when renegotiating", tlsv1_2_server_method,
       [] { return tls12_hello({0xC0, 0x2F, 0x00, 0xFF}, {0}); },
       [](Server &s) {
         // The signalling suite belongs to an initial handshake only, so the connection must look
         // as if one had already finished.
         s.sc->renegotiate = 1;
         s.sc->version = TLS1_2_VERSION;
       },
       0, SSL_AD_HANDSHAKE_FAILURE, SSL_R_SCSV_RECEIVED_WHEN_RENEGOTIATING},
      {"fallback scsv below the highest", TLS_any_version_server_method,
       [] { return tls12_hello({0xC0, 0x2F, 0x56, 0x00}, {0}); }, none, 0, SSL_AD_INAPPROPRIATE_FALLBACK,
       SSL_R_INAPPROPRIATE_FALLBACK},
      {"another suite after hrr", tlsv1_3_server_method, [] { return fixture(0); },
       [](Server &s) {
         // The state after a HelloRetryRequest that named 0x1303. The suite may not change between
         // the two hellos, and selection on this one settles on another.
         s.sc->hello_retry_request = SSL_HRR_PENDING;
         s.sc->s3.tmp.new_cipher = suite(0x1303);
       },
       0, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER},
      {"resumed session's suite gone", tlsv1_2_server_method, [] { return tls12_hello({0xC0, 0x2F}, {0}); },
       [](Server &s) {
         // The lookup finds this session only if its id equals the one tls12_hello keeps from the
         // fixture.
         SSL_SESSION *sess = qtest::session_with_id(TLS1_2_VERSION, 0x5A);
         const Bytes id(32, 0x5A);
         SSL_SESSION_set1_id(sess, id.data(), 32);
         // The session was made with C0 2B but the hello offers C0 2F alone, so resumption cannot
         // go on.
         SSL_SESSION_set_cipher(sess, suite(0xC02B));
         SSL_CTX_add_session(s.ctx, sess);
         SSL_SESSION_free(sess);
       },
       0, SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_CIPHER_MISSING},
      // The callback fills a 512-byte buffer; a longer length is a lie.
      {"session secret longer than its buffer", tlsv1_2_server_method,
       [] { return tls12_hello({0xC0, 0x2F}, {0}); },
       [](Server &s) { SSL_set_session_secret_cb(s.ssl, long_secret_cb, nullptr); }, 0, SSL_AD_INTERNAL_ERROR,
       ERR_R_INTERNAL_ERROR},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    Server s(r.method);
    r.setup(s);
    ERR_clear_error();
    const Bytes body = r.body();
    EXPECT_EQ(s.stage_a(body), r.result);
    EXPECT_EQ(s.sc->clienthello, nullptr) << "the hello goes with stage A";
    if (r.result == 0) {
      EXPECT_EQ(s.alert(), r.alert);
      // Both sides go through the same mask, because a generic code such as ERR_R_INTERNAL_ERROR
      // may hold bits beyond the reason.
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(r.reason));
    }
  }
}

// Calls one to three find one to three entries and return -1, which asks for a retry; the fourth
// finds four and returns 1. The random is copied at each call to show which hello was seen.
int retrying_cb(SSL *ssl, int *, void *arg) {
  auto *seen = static_cast<std::vector<Bytes> *>(arg);
  const CLIENTHELLO_MSG *h = qtest::conn(ssl)->clienthello;
  seen->emplace_back(h->random, h->random + 32);
  return seen->size() <= 3 ? -1 : 1;
}

// Three retries, then the stage completes on the hello the callback saw.
TEST(ClientHelloStageA, CallbackRetriesThenGoesOn) {
  if (!negotiation_built()) GTEST_SKIP() << "version negotiation and the extension framework are not built here";
  Server s(tlsv1_2_server_method);
  std::vector<Bytes> seen;
  SSL_CTX_set_client_hello_cb(s.ctx, retrying_cb, &seen);
  const Bytes body = tls12_hello({0xC0, 0x2F}, {0});
  PACKET pkt;
  packet_buf_init(&pkt, body.data(), body.size());
  ASSERT_EQ(tls_process_client_hello(s.sc, &pkt), KRVN_PROCESS_CONTINUE_PROCESSING);
  // Only the second function is repeated. The parsed hello has to survive each suspension, since
  // the packet is not read again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tls_early_post_process_client_hello(s.sc), KRVN_WORK_MORE_A);
  EXPECT_EQ(tls_early_post_process_client_hello(s.sc), 1);
  ASSERT_EQ(seen.size(), 4u);
  // The random follows the two version bytes, so it is bytes 2 to 33 of the body.
  for (const Bytes &r : seen) EXPECT_EQ(r, Bytes(body.begin() + 2, body.begin() + 34));
  EXPECT_EQ(Bytes(s.sc->s3.client_random, s.sc->s3.client_random + 32), seen[0]);
  EXPECT_EQ(s.sc->version, TLS1_2_VERSION);
  EXPECT_EQ(s.sc->hit, 0);
  ASSERT_NE(s.sc->peer_ciphers, nullptr);
  EXPECT_EQ(sk_SSL_CIPHER_num(s.sc->peer_ciphers), 1);
}

}  // namespace

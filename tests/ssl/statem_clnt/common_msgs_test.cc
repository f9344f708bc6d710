// ChangeCipherSpec, Finished and KeyUpdate of both roles: RFC 8448's
// server Finished built from the transcript, every refusal of a Finished
// or KeyUpdate with its alert, the DTLS ChangeCipherSpec forms, and the
// small shared calls (verification-error alerts, compression, groups).
#include <cstring>

#include "include/korvane/x509_vfy.h"
#include "ssl/d1_local.h"
#include "tests/support/kat_file.h"
#include "tests/ssl/statem_clnt/statem_test_support.h"

namespace {

using namespace qtest;

// Calls the handshake message functions directly, with no peer. A test puts a connection into the
// state one function expects, hands it a body or an output buffer, then compares the return value,
// the alert and reason, and the fields left on the connection. The table tests build a fresh
// connection for each row, so no row inherits state from the one before. The error queue outlives
// a connection, so the refusal tables empty it before the call. The KeyUpdate tests run no
// handshake and plant the traffic secrets of RFC 8448 instead.
constexpr const char *kTls12Suite = "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256";

// The body is what follows the message's own single byte, so TLS and DTLS 1.2 expect nothing here
// and the pre-standard DTLS version expects two bytes. Those same two bytes are refused for DTLS
// 1.2, so the length rule hangs on the version and not on DTLS as such.
TEST(ChangeCipherSpec, BodyFormsPerVersion) {
  struct Case {
    const char *what;
    const SSL_METHOD *(*method)();
    int version;
    size_t body;
    bool pending;
    int result;
    // {-2, 0} stands for no refusal: the state machine is not in its error state and no TLS error
    // was queued.
    Refusal refusal;
  };
  const Case cases[] = {
      {"TLS, record byte only", tlsv1_2_client_method, TLS1_2_VERSION, 0, true, KRVN_PROCESS_CONTINUE_READING, {-2, 0}},
      {"TLS, one byte more", tlsv1_2_client_method, TLS1_2_VERSION, 1, true, KRVN_PROCESS_ERROR,
       {SSL_AD_DECODE_ERROR, SSL_R_BAD_CHANGE_CIPHER_SPEC}},
      {"DTLS 1.2", dtlsv1_2_client_method, DTLS1_2_VERSION, 0, true, KRVN_PROCESS_CONTINUE_READING, {-2, 0}},
      {"DTLS 1.2 with a sequence number", dtlsv1_2_client_method, DTLS1_2_VERSION, 2, true, KRVN_PROCESS_ERROR,
       {SSL_AD_DECODE_ERROR, SSL_R_BAD_CHANGE_CIPHER_SPEC}},
      {"pre-standard DTLS with its sequence number", dtls_bad_ver_client_method, DTLS1_BAD_VER, 2, true,
       KRVN_PROCESS_CONTINUE_READING, {-2, 0}},
      {"no pending cipher", tlsv1_2_client_method, TLS1_2_VERSION, 0, false, KRVN_PROCESS_ERROR,
       {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    KsConnection c(k.method(), k.version);
    c.use_suite(kTls12Suite);
    c.set_master_key(Bytes(48, 0x0b));
    // Taken away after use_suite, so this row differs from the accepted TLS row in the missing
    // pending cipher alone.
    if (!k.pending) c->s3.tmp.new_cipher = nullptr;
    const uint16_t seq_before = c->d1 != nullptr ? c->d1->handshake_read_seq : 0;
    const Bytes body(k.body, 0);
    PACKET pkt = qtest::reader(body);
    ERR_clear_error();
    EXPECT_EQ(tls_process_change_cipher_spec(c.get(), &pkt), k.result);
    EXPECT_EQ(qtest::refusal(c.get()), k.refusal);
    if (k.result != KRVN_PROCESS_ERROR) {
      EXPECT_EQ(c->s3.change_cipher_spec, 1);
      // The read side now has the pending keys.
      ASSERT_FALSE(qtest::installs().empty());
      EXPECT_EQ(qtest::installs().back().direction, KRVN_RL_DIR_READ);
      // In this version the message uses up a handshake sequence number, so the counter must move
      // on by one or the next handshake message would look out of order.
      if (k.version == DTLS1_BAD_VER) {
        EXPECT_EQ(c->d1->handshake_read_seq, seq_before + 1);
      }
    }
  }
}

TEST(ChangeCipherSpec, WritesTheOneByte) {
  KsConnection c(tlsv1_2_client_method(), TLS1_2_VERSION);
  qtest::Written w;
  ASSERT_EQ(tls_construct_change_cipher_spec(c.get(), w.pkt()), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(w.bytes(), Bytes({1}));
}

// The server's Finished of RFC 8448 section 3, from the transcript and the
// handshake secret, kept as the previous server Finished.
TEST(Finished, Rfc8448ServerFinishedFromTheTranscript) {
  const KatCase k = qtest::kat_case("keysched/rfc8448.txt", "simple 1-RTT");
  KsConnection c(tlsv1_3_server_method(), TLS1_3_VERSION);
  SSL_CONNECTION *s = c.get();
  s->server = 1;
  c.use_suite("TLS_AES_128_GCM_SHA256");
  c.set_randoms(unhex(k["ClientRandom"]), {});
  ASSERT_EQ(ssl3_init_finished_mac(s), 1);
  qtest::feed(s, unhex(k["ClientHello"]));
  qtest::feed(s, unhex(k["ServerHello"]));
  ASSERT_EQ(tls13_setup_key_block(s), 1);
  // With no previous secret and no input there is no pre-shared key, and the result is the early
  // secret. The handshake secret is then extracted from it together with the ECDHE value, so these
  // calls cannot change places.
  ASSERT_EQ(tls13_generate_secret(s, ssl_handshake_md(s), nullptr, nullptr, 0, s->early_secret), 1);
  const Bytes ecdhe = unhex(k["ecdhe_shared_secret"]);
  ASSERT_EQ(tls13_generate_handshake_secret(s, ecdhe.data(), ecdhe.size()), 1);
  // The handshake traffic secrets hash the transcript up to the ServerHello. This has to run
  // before EncryptedExtensions is fed, or the Finished would be computed with another key.
  ASSERT_EQ(tls13_change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_SERVER_WRITE), 1);
  // The verify data covers the messages up to and including CertificateVerify, in this order; one
  // left out gives a different value.
  for (const char *m : {"EncryptedExtensions", "Certificate", "CertificateVerify"}) qtest::feed(s, unhex(k[m]));

  qtest::Written w;
  ASSERT_EQ(tls_construct_finished(s, w.pkt()), KRVN_CONSTRUCT_SUCCESS);
  const Bytes expected = unhex(k["server_finished_verify_data"]);
  EXPECT_EQ(w.bytes(), expected);
  EXPECT_EQ(qtest::bytes_of(s->s3.previous_server_finished, s->s3.previous_server_finished_len), expected);
  EXPECT_EQ(s->s3.previous_client_finished_len, 0u);
  // A server's own Finished is no end of the handshake yet.
  EXPECT_EQ(s->statem.cleanuphand, 0);
}

TEST(Finished, Tls12ClientLogsTheMasterSecretAndKeepsItsValue) {
  KsConnection c(tlsv1_2_client_method(), TLS1_2_VERSION);
  c.log_keys();
  c.use_suite(kTls12Suite);
  const Bytes random(32, 0x5a), master(48, 0xc3);
  c.set_randoms(random, random);
  c.set_master_key(master);
  ASSERT_EQ(ssl3_init_finished_mac(c.get()), 1);
  qtest::feed(c.get(), Bytes({1, 0, 0, 0}));
  qtest::Written w;
  ASSERT_EQ(tls_construct_finished(c.get(), w.pkt()), KRVN_CONSTRUCT_SUCCESS);
  const Bytes body = w.bytes();
  EXPECT_EQ(body.size(), 12u);
  EXPECT_EQ(qtest::bytes_of(c->s3.previous_client_finished, c->s3.previous_client_finished_len), body);
  EXPECT_EQ(c->statem.cleanuphand, 1);
  // One line and no more: 64 hex digits of the client random, then 96 digits of the 48-byte master
  // secret.
  ASSERT_EQ(qtest::keylog_lines().size(), 1u);
  EXPECT_EQ(qtest::keylog_lines()[0],
            "CLIENT_RANDOM " + qtest::hex(random.data(), 32) + " " + qtest::hex(master.data(), 48));
}

// No transcript is kept here. The value the connection would have computed for its peer is planted
// in peer_finish_md, so the outcome depends on the row's body, its ChangeCipherSpec flag and its
// record state.
TEST(Finished, RefusalsOfThePeersFinished) {
  const Bytes expected = unhex("0102030405060708090a0b0c");
  struct Case {
    const char *what;
    bool tls13;
    bool ccs;
    bool held_record;
    Bytes body;
    int result;
    Refusal refusal;
  };
  Bytes one_off = expected;
  one_off[5] ^= 0x01;
  // 11 of the 12 bytes, which a comparison over the received length alone would accept.
  const Bytes prefix(expected.begin(), expected.end() - 1);
  const Case cases[] = {
      {"matching", false, true, false, expected, KRVN_PROCESS_FINISHED_READING, {-2, 0}},
      {"one byte different", false, true, false, one_off, KRVN_PROCESS_ERROR,
       {SSL_AD_DECRYPT_ERROR, SSL_R_DIGEST_CHECK_FAILED}},
      // The length is checked first, so a matching prefix is no match.
      {"shorter, matching so far", false, true, false, prefix, KRVN_PROCESS_ERROR,
       {SSL_AD_DECODE_ERROR, SSL_R_BAD_DIGEST_LENGTH}},
      {"no ChangeCipherSpec before", false, false, false, expected, KRVN_PROCESS_ERROR,
       {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_GOT_A_FIN_BEFORE_A_CCS}},
      {"TLS 1.3, more in the record", true, false, true, expected, KRVN_PROCESS_ERROR,
       {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    KsConnection c(k.tls13 ? tlsv1_3_client_method() : tlsv1_2_client_method(),
                   k.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION);
    memcpy(c->s3.tmp.peer_finish_md, expected.data(), expected.size());
    c->s3.tmp.peer_finish_md_len = expected.size();
    c->s3.change_cipher_spec = k.ccs ? 1 : 0;
    // Claims one more record read ahead, so the message does not end on a record boundary. In TLS
    // 1.3 the keys change after a Finished, and nothing may follow it under the old ones.
    if (k.held_record) c->rlayer.num_recs = 1;
    PACKET pkt = qtest::reader(k.body);
    ERR_clear_error();
    EXPECT_EQ(tls_process_finished(c.get(), &pkt), k.result);
    EXPECT_EQ(qtest::refusal(c.get()), k.refusal);
    c->rlayer.num_recs = 0;
    if (k.result == KRVN_PROCESS_FINISHED_READING) {
      // An accepted Finished uses the flag up, so a later one needs a ChangeCipherSpec of its own.
      EXPECT_EQ(c->s3.change_cipher_spec, 0);
      EXPECT_EQ(qtest::bytes_of(c->s3.previous_server_finished, c->s3.previous_server_finished_len), expected);
    }
  }
}

// A TLS 1.3 server with the section 3 application secrets.
struct AfterHandshake {
  KsConnection c{tlsv1_3_server_method(), TLS1_3_VERSION};
  // Puts the server where a handshake would leave it: the suite, the key block set-up and both
  // first-generation secrets. The check is an EXPECT because gtest's ASSERT returns from the
  // function and cannot be used in a constructor.
  AfterHandshake() {
    const KatCase k = qtest::kat_case("keysched/rfc8448.txt", "simple 1-RTT");
    c->server = 1;
    c.use_suite("TLS_AES_128_GCM_SHA256");
    EXPECT_EQ(tls13_setup_key_block(c.get()), 1);
    memcpy(c->client_app_traffic_secret, unhex(k["client_application_traffic_secret_0"]).data(), 32);
    memcpy(c->server_app_traffic_secret, unhex(k["server_application_traffic_secret_0"]).data(), 32);
    // Drops the installs recorded so far, so that a test's count covers its own key changes.
    qtest::installs().clear();
  }
};

TEST(KeyUpdate, ReceivedUpdatesAndRefusals) {
  const KatCase updates = qtest::kat_case("keysched/rfc8448.txt", "key updates");
  struct Case {
    const char *what;
    Bytes body;
    bool held_record;
    int result;
    // -1 means that no KeyUpdate waits to be sent, 0 that one waits which asks for no answer.
    int key_update_after;
    Refusal refusal;
  };
  const Case cases[] = {
      {"update not requested", {0}, false, KRVN_PROCESS_FINISHED_READING, -1, {-2, 0}},
      // The answer asks for nothing back.
      {"update requested", {1}, false, KRVN_PROCESS_FINISHED_READING, 0, {-2, 0}},
      {"value 2", {2}, false, KRVN_PROCESS_ERROR, -1, {SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_UPDATE}},
      {"two bytes", {1, 0}, false, KRVN_PROCESS_ERROR, -1, {SSL_AD_DECODE_ERROR, SSL_R_BAD_KEY_UPDATE}},
      {"empty", {}, false, KRVN_PROCESS_ERROR, -1, {SSL_AD_DECODE_ERROR, SSL_R_BAD_KEY_UPDATE}},
      {"more in the record", {0}, true, KRVN_PROCESS_ERROR, -1, {SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    AfterHandshake h;
    SSL_CONNECTION *s = h.c.get();
    s->key_update = -1;
    if (k.held_record) s->rlayer.num_recs = 1;
    PACKET pkt = qtest::reader(k.body);
    ERR_clear_error();
    EXPECT_EQ(tls_process_key_update(s, &pkt), k.result);
    EXPECT_EQ(qtest::refusal(s), k.refusal);
    s->rlayer.num_recs = 0;
    EXPECT_EQ(s->key_update, k.key_update_after);
    if (k.result == KRVN_PROCESS_ERROR) {
      EXPECT_TRUE(qtest::installs().empty());
      continue;
    }
    // The read keys move on one generation, once.
    ASSERT_EQ(qtest::installs().size(), 1u);
    EXPECT_EQ(qtest::installs()[0].direction, KRVN_RL_DIR_READ);
    // The server reads what the client writes, so the client's secret_0 planted by AfterHandshake
    // must have become secret_1.
    EXPECT_EQ(qtest::installs()[0].secret, unhex(updates["client_application_traffic_secret_1"]));
  }
}

// Follows one request through both functions: a received 1 sets key_update to 0, the construct
// call writes that 0 and then puts -1 back. If the answer asked for an update in turn, two peers
// would go on answering each other.
TEST(KeyUpdate, WrittenValueThenNonePending) {
  AfterHandshake h;
  SSL_CONNECTION *s = h.c.get();
  s->key_update = -1;
  const Bytes requested = {1};
  PACKET pkt = qtest::reader(requested);
  ASSERT_EQ(tls_process_key_update(s, &pkt), KRVN_PROCESS_FINISHED_READING);
  qtest::Written w;
  ASSERT_EQ(tls_construct_key_update(s, w.pkt()), KRVN_CONSTRUCT_SUCCESS);
  EXPECT_EQ(w.bytes(), Bytes({0}));
  EXPECT_EQ(s->key_update, -1);
}

TEST(VerificationErrorAlerts, WholeTableAndTheDefault) {
  const auto rows = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/verify_alerts.txt");
  for (const qtest::KatCase &r : rows) {
    const int err = std::stoi(r["Error"]);
    EXPECT_STREQ(X509_verify_error_text(err), r["Text"].c_str()) << r.where();
    EXPECT_EQ(ssl_x509err2alert(err), std::stoi(r["Alert"])) << r.where();
  }
  // 46 is certificate_unknown, the answer for an error number that has no alert of its own.
  for (int unlisted : {0, 24, 95, 99, -1}) EXPECT_EQ(ssl_x509err2alert(unlisted), 46) << unlisted;
}

TEST(SharedChecks, CompressionAndGroupLists) {
  KsConnection c(tlsv1_2_client_method(), TLS1_2_VERSION);
  // Compression needs the option (set by default) clear and a security
  // level below 2.
  c->cert->sec_level = 1;
  EXPECT_EQ(ssl_allow_compression(c.get()), 0);
  c->options &= ~SSL_OP_NO_COMPRESSION;
  EXPECT_EQ(ssl_allow_compression(c.get()), 1);
  // The option is still clear, so this refusal comes from the level alone.
  c->cert->sec_level = 2;
  EXPECT_EQ(ssl_allow_compression(c.get()), 0);

  const uint16_t groups[] = {0x0017, 0x001d};
  EXPECT_EQ(check_in_list(c.get(), 0x001d, groups, 2, 0), 1);
  EXPECT_EQ(check_in_list(c.get(), 0x0018, groups, 2, 0), 0);
  EXPECT_EQ(check_in_list(c.get(), 0x0017, nullptr, 0, 0), 0);
  // The count rules and not the pointer: a list that holds the group still gives 0 when its length
  // is passed as 0.
  EXPECT_EQ(check_in_list(c.get(), 0x0017, groups, 0, 0), 0);
  // The last argument asks for the security level as well. The level is 2 here, which wants 112
  // bits, and P-256 gives 128.
  EXPECT_EQ(check_in_list(c.get(), 0x0017, groups, 2, 1), 1);
  // Level 4 wants 192 bits: P-256 is in the list but not allowed.
  c->cert->sec_level = 4;
  EXPECT_EQ(check_in_list(c.get(), 0x0017, groups, 2, 0), 1);
  EXPECT_EQ(check_in_list(c.get(), 0x0017, groups, 2, 1), 0);
}

TEST(KeyExchangeTbs, RandomsThenParameters) {
  KsConnection c(tlsv1_2_client_method(), TLS1_2_VERSION);
  Bytes client(32), server(32);
  // Client bytes run from 00 to 1f and server bytes from 80 to 9f, so swapped or shifted randoms
  // cannot compare equal.
  for (size_t i = 0; i < 32; i++) {
    client[i] = static_cast<unsigned char>(i);
    server[i] = static_cast<unsigned char>(0x80 + i);
  }
  c.set_randoms(client, server);
  const Bytes params = {0x03, 0x00, 0x1d, 0x20};
  unsigned char *tbs = nullptr;
  // 32 + 32 + 4 = 68 bytes. Another length has to stop the test, because the comparison below
  // reads 68 bytes from the buffer.
  ASSERT_EQ(construct_key_exchange_tbs(c.get(), &tbs, params.data(), params.size()), 68u);
  Bytes want = client;
  want.insert(want.end(), server.begin(), server.end());
  want.insert(want.end(), params.begin(), params.end());
  EXPECT_EQ(qtest::bytes_of(tbs, 68), want);
  KRVN_free(tbs);
}

}  // namespace

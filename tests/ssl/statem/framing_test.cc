// Handshake messages in and out of plaintext records: the ChangeCipherSpec
// pseudo message and its framing errors, the client's silent HelloRequest,
// what enters the transcript (piece by piece on partial writes, never a
// HelloRetryRequest or a TLS 1.3 ticket or key update), the transcript
// hashes of RFC 8448's traces, and the opening and closing of a handshake.
#include <cstring>

#include "ssl/d1_local.h"
#include "tests/ssl/statem/statem_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using qtest::hs::Bytes;
using qtest::hs::Conn;
using qtest::hs::message;
using qtest::hs::record;

// Folds result and type into one int: the message type on success, -1 on every other result. mt
// starts at -2, so a success that left it unset would show as neither a type nor the failure
// value.
int read_header(const Conn &c) {
  int mt = -2;
  return tls_get_message_header(c.c(), &mt) == 1 ? mt : -1;
}

// Header and body of the next message, as the driver reads them; its body
// length, or -1.
long read_message(const Conn &c) {
  // stage() leaves the length of a written message in init_num, so it is zeroed before the header
  // of a new message is read.
  c->init_num = 0;
  if (read_header(c) < 0) return -1;
  size_t len = 0;
  return tls_get_message_body(c.c(), &len) == 1 ? static_cast<long>(len) : -1;
}

// The cached messages have to go through the digest before the hash can be read, hence the order
// of the two calls. The hex form compares directly with the text of the vector file, and "failed"
// can match no hex string.
std::string hash_now(const Conn &c) {
  unsigned char h[EVP_MAX_MD_SIZE];
  size_t n = 0;
  if (ssl3_digest_cached_records(c.c(), 1) == 0 || ssl_handshake_hash(c.c(), h, sizeof h, &n) == 0) return "failed";
  return qtest::hex(h, n);
}

// No ServerHello is processed in these tests, so nothing would choose a cipher suite. Setting one
// here fixes the transcript hash as SHA-256, which the trace hashes and the 32-byte Finished
// lengths rely on.
struct Tls13Conn : Conn {
  explicit Tls13Conn(const SSL_METHOD *m) : Conn(m) {
    c()->s3.tmp.new_cipher = ssl3_get_cipher_by_std_name("TLS_AES_128_GCM_SHA256");
    ready_for_messages();
  }
};

// The state is set before the write because it helps decide whether the transcript takes the
// message, as with TLS 1.3 tickets and key updates. The whole message must go out in one call. A
// failed ASSERT leaves only this helper, and the calling test runs on.
void write_message(const Conn &c, const Bytes &msg, int state) {
  c->statem.hand_state = state;
  c.stage(msg);
  ASSERT_EQ(ssl3_do_write(c.c(), SSL3_RT_HANDSHAKE), 1);
}

// The split-header case sends two bytes of a Finished header and then a ChangeCipherSpec, which
// may not interrupt a message already begun, even though its own single byte is right.
TEST(Framing, AChangeCipherSpecMustComeAloneAsTheSingleByteOne) {
  struct Case {
    const char *name;
    std::vector<Bytes> records;
    int want;  // the message type, or -1 with "bad change cipher spec"
  } cases[] = {
      {"one byte of 1", {record(SSL3_RT_CHANGE_CIPHER_SPEC, {1})}, SSL3_MT_CHANGE_CIPHER_SPEC},
      {"two bytes", {record(SSL3_RT_CHANGE_CIPHER_SPEC, {1, 1})}, -1},
      {"the value 2", {record(SSL3_RT_CHANGE_CIPHER_SPEC, {2})}, -1},
      {"after two header bytes",
       {record(SSL3_RT_HANDSHAKE, {SSL3_MT_FINISHED, 0}), record(SSL3_RT_CHANGE_CIPHER_SPEC, {1})},
       -1},
  };
  for (const Case &k : cases) {
    Conn c(TLS_any_version_client_method());
    c.ready_for_messages();
    c->statem.hand_state = KRVN_HS_CR_SERVER_HELLO;
    for (const Bytes &r : k.records) c.feed(r);
    int mt = read_header(c);
    // The split-header case feeds two records, so a first -1 gets a second read. The outcome then
    // does not depend on whether one call reaches the second record.
    if (mt == -1 && k.records.size() > 1) mt = read_header(c);
    EXPECT_EQ(mt, k.want) << k.name;
    if (k.want == SSL3_MT_CHANGE_CIPHER_SPEC) {
      // Starts at 9 so that the 0 expected below must have been stored by the call.
      size_t len = 9;
      EXPECT_EQ(tls_get_message_body(c.c(), &len), 1);
      EXPECT_EQ(len, 0u) << k.name;
      EXPECT_TRUE(c.transcript().empty()) << k.name;
    } else {
      // first_reason() drains the error queue, so the reason can be read only once for each case.
      // The alert is then looked for as the last record written.
      EXPECT_EQ(qtest::hs::first_reason(), SSL_R_BAD_CHANGE_CIPHER_SPEC) << k.name;
      ASSERT_FALSE(c.written().empty()) << k.name;
      EXPECT_EQ(c.written().back().body, Bytes({SSL3_AL_FATAL, SSL_AD_UNEXPECTED_MESSAGE})) << k.name;
    }
  }
}

// A dropped record and a fatal error both come back from read_header as -1. The empty error queue,
// the absence of any alert and the state machine not being in error are what tell the quiet drop
// apart.
TEST(Framing, AStatelessServerDropsAChangeCipherSpecBeforeTheSecondClientHelloQuietly) {
  Conn c(TLS_any_version_server_method());
  c.ready_for_messages();
  c->s3.flags |= TLS1_FLAGS_STATELESS;
  c.feed_record(SSL3_RT_CHANGE_CIPHER_SPEC, {1});
  EXPECT_EQ(read_header(c), -1);
  EXPECT_TRUE(qtest::drain_errors().empty());
  EXPECT_TRUE(c.written().empty());
  EXPECT_EQ(krvn_statem_in_error(c.c()), 0);
}

// Mid-handshake a client drops an empty HelloRequest unseen by the
// handshake (the observer still sees it); otherwise it is delivered.
TEST(Framing, OnlyAClientMidHandshakeDropsAnEmptyHelloRequest) {
  // Just the four header bytes, all zero: type 0 and length 0. The last case below has a one-byte
  // body, so its length is 1 and a client in mid-handshake must deliver it.
  const Bytes hello_request = message(SSL3_MT_HELLO_REQUEST, {});
  const Bytes server_hello = message(SSL3_MT_SERVER_HELLO, {5});
  struct Case {
    const SSL_METHOD *(*method)(void);
    int state;
    Bytes first;
    int want;
  } cases[] = {
      {TLS_any_version_client_method, KRVN_HS_CW_CLIENT_HELLO, hello_request, SSL3_MT_SERVER_HELLO},
      {TLS_any_version_client_method, KRVN_HS_OK, hello_request, SSL3_MT_HELLO_REQUEST},
      {TLS_any_version_server_method, KRVN_HS_SW_SERVER_HELLO, hello_request, SSL3_MT_HELLO_REQUEST},
      {TLS_any_version_client_method, KRVN_HS_CW_CLIENT_HELLO, message(SSL3_MT_HELLO_REQUEST, {0}),
       SSL3_MT_HELLO_REQUEST},
  };
  for (const Case &k : cases) {
    Conn c(k.method());
    c.ready_for_messages();
    c->statem.hand_state = k.state;
    // Both messages share one record, so a reader that drops the HelloRequest finds the
    // ServerHello header right behind it, and the type returned shows which of the two was
    // delivered.
    Bytes both = k.first;
    both.insert(both.end(), server_hello.begin(), server_hello.end());
    c.feed_record(SSL3_RT_HANDSHAKE, both);
    EXPECT_EQ(read_header(c), k.want);
    if (k.want == SSL3_MT_SERVER_HELLO) {
      // The only message observed so far is the dropped one, since the ServerHello has had just
      // its header read. Once its body is read too, the transcript must hold the ServerHello
      // alone, without the four bytes before it.
      ASSERT_EQ(c.seen.size(), 1u);
      EXPECT_EQ(c.seen[0].write_p, 0);
      EXPECT_EQ(c.seen[0].content_type, SSL3_RT_HANDSHAKE);
      EXPECT_EQ(c.seen[0].data, hello_request);
      size_t len = 0;
      ASSERT_EQ(tls_get_message_body(c.c(), &len), 1);
      EXPECT_EQ(c.transcript(), server_hello);
    }
  }
}

// A write slot that takes at most five bytes a call.
int five_at_a_time(SSL *s, uint8_t type, const void *buf, size_t len, size_t *written) {
  return ssl3_write_bytes(s, type, buf, len < 5 ? len : 5, written);
}

// The message is 4 + 9 = 13 bytes, so the writes take 5, 5 and 3. The first two calls return 0 for
// unfinished and the third returns 1, leaving three records on the stream.
TEST(Framing, APartlyWrittenMessageFeedsTheTranscriptPieceByPieceAndTheObserverOnce) {
  Conn c(TLS_any_version_client_method());
  // Static because c is declared earlier and so destroyed later than a plain local would be, while
  // still pointing at this method. The copy keeps the library's shared method table unchanged.
  static SSL_METHOD partial;
  partial = *TLS_any_version_client_method();
  partial.ssl_write_bytes = five_at_a_time;
  c->ssl.method = &partial;
  c.ready_for_messages();
  c->statem.hand_state = KRVN_HS_CW_CLIENT_HELLO;
  const Bytes msg = message(SSL3_MT_CLIENT_HELLO, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  c.stage(msg);
  EXPECT_EQ(ssl3_do_write(c.c(), SSL3_RT_HANDSHAKE), 0);
  EXPECT_EQ(c.transcript(), Bytes(msg.begin(), msg.begin() + 5));
  EXPECT_EQ(ssl3_do_write(c.c(), SSL3_RT_HANDSHAKE), 0);
  EXPECT_EQ(c.transcript(), Bytes(msg.begin(), msg.begin() + 10));
  // Ten of the 13 bytes are already in the transcript here, but the observer is called only when
  // the message is complete, and then with all of it.
  EXPECT_TRUE(c.seen.empty());
  EXPECT_EQ(ssl3_do_write(c.c(), SSL3_RT_HANDSHAKE), 1);
  EXPECT_EQ(c.transcript(), msg);
  ASSERT_EQ(c.seen.size(), 1u);
  EXPECT_EQ(c.seen[0].write_p, 1);
  EXPECT_EQ(c.seen[0].data, msg);
  EXPECT_EQ(c.written().size(), 3u);
}

// Which messages the transcript takes, read and written.
TEST(Framing, TicketsAndKeyUpdatesOfTls13AndHelloRetryRequestsStayOutOfTheTranscript) {
  // 38 bytes is a ServerHello body with an empty session id and no extensions: 2 for the version,
  // 32 for the random, 1 for the session id length, 2 for the suite and 1 for compression. Only
  // the version and the random are filled in.
  Bytes hrr_body(38, 0);
  hrr_body[0] = 3;
  hrr_body[1] = 3;
  memcpy(hrr_body.data() + 2, krvn::ssl::hrr_random, sizeof krvn::ssl::hrr_random);
  // Carries the same random but is one byte short, so it must count as an ordinary ServerHello and
  // enter the transcript. The pair of cases pins the length limit between 37 and 38.
  const Bytes short_body(hrr_body.begin(), hrr_body.end() - 1);
  struct Case {
    const char *name;
    const SSL_METHOD *(*method)(void);
    bool write;
    int state;  // the writer's state
    Bytes msg;
    bool fed;
  } cases[] = {
      {"TLS 1.3 ticket read", tlsv1_3_client_method, false, 0, message(SSL3_MT_NEWSESSION_TICKET, {1}), false},
      {"TLS 1.3 key update read", tlsv1_3_client_method, false, 0, message(SSL3_MT_KEY_UPDATE, {0}), false},
      {"TLS 1.2 ticket read", tlsv1_2_client_method, false, 0, message(SSL3_MT_NEWSESSION_TICKET, {1}), true},
      {"TLS 1.3 ticket written", tlsv1_3_server_method, true, KRVN_HS_SW_SESSION_TICKET,
       message(SSL3_MT_NEWSESSION_TICKET, {1}), false},
      {"TLS 1.3 client key update written", tlsv1_3_client_method, true, KRVN_HS_CW_KEY_UPDATE,
       message(SSL3_MT_KEY_UPDATE, {0}), false},
      {"TLS 1.3 server key update written", tlsv1_3_server_method, true, KRVN_HS_SW_KEY_UPDATE,
       message(SSL3_MT_KEY_UPDATE, {0}), false},
      {"TLS 1.2 ticket written", tlsv1_2_server_method, true, KRVN_HS_SW_SESSION_TICKET,
       message(SSL3_MT_NEWSESSION_TICKET, {1}), true},
      {"HelloRetryRequest of 38 bytes", TLS_any_version_client_method, false, 0,
       message(SSL3_MT_SERVER_HELLO, hrr_body), false},
      {"ServerHello of 37 bytes", TLS_any_version_client_method, false, 0, message(SSL3_MT_SERVER_HELLO, short_body),
       true},
  };
  // Reads go through the header and body functions, writes through ssl3_do_write, and both end in
  // the same checks.
  for (const Case &k : cases) {
    Conn c(k.method());
    c.ready_for_messages();
    if (k.write) {
      write_message(c, k.msg, k.state);
    } else {
      c->statem.hand_state = KRVN_HS_OK;
      c.feed_record(SSL3_RT_HANDSHAKE, k.msg);
      // The length returned is that of the body, so the four header bytes come off the message
      // size.
      EXPECT_EQ(read_message(c), static_cast<long>(k.msg.size() - 4)) << k.name;
    }
    EXPECT_EQ(c.transcript(), k.fed ? k.msg : Bytes()) << k.name;
    // The observer gets the message whether or not the transcript took it, so being kept out must
    // not also hide it from the callback.
    ASSERT_EQ(c.seen.size(), 1u) << k.name;
    EXPECT_EQ(c.seen[0].data, k.msg) << k.name;
  }
}

// A Finished whose expected value cannot be computed must not leave the
// handshake waiting without an alert.
size_t no_mac(SSL_CONNECTION *, const char *, size_t, unsigned char *) { return 0; }
// Unlike no_mac, this one raises its own fatal error before returning 0. The reader has to supply
// an internal error in the first case and must not add a second error in this one.
size_t failing_mac(SSL_CONNECTION *s, const char *, size_t, unsigned char *) {
  KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_LENGTH_MISMATCH);
  return 0;
}

TEST(Framing, AFinishedWithoutItsExpectedValueFailsWithOneAlert) {
  struct Case {
    size_t (*mac)(SSL_CONNECTION *, const char *, size_t, unsigned char *);
    int reason, alert;
  } cases[] = {
      {no_mac, ERR_GET_REASON(ERR_R_INTERNAL_ERROR), SSL_AD_INTERNAL_ERROR},
      {failing_mac, SSL_R_LENGTH_MISMATCH, SSL_AD_HANDSHAKE_FAILURE},
  };
  for (const Case &k : cases) {
    Conn c(TLS_any_version_client_method());
    // Both copies are static so that they outlive c, which points at them until it is freed. They
    // are refilled on each pass from the new connection's own method, so the previous pass's MAC
    // function does not carry over.
    static SSL_ENC_METHOD enc;
    static SSL_METHOD method;
    enc = *c->ssl.method->ssl3_enc;
    enc.final_finish_mac = k.mac;
    method = *c->ssl.method;
    method.ssl3_enc = &enc;
    c->ssl.method = &method;
    c.ready_for_messages();
    c.feed_record(SSL3_RT_HANDSHAKE, message(SSL3_MT_FINISHED, Bytes(12, 0)));
    EXPECT_EQ(read_message(c), -1);
    const auto errs = qtest::drain_errors();
    // Exactly one error in either case: none would mean a silent failure, two would mean the
    // reader reported over an error already raised by the MAC function.
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), k.reason);
    EXPECT_EQ(c.written().back().body, Bytes({SSL3_AL_FATAL, static_cast<unsigned char>(k.alert)}));
    EXPECT_TRUE(c.transcript().empty());
  }
}

// The order of the cases in the file matters: the tests take index 0 as the simple handshake and
// index 1 as the one with a HelloRetryRequest.
std::vector<qtest::KatCase> traces() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ssl/statem/transcripts.txt");
}

// Each message of the server's flight in turn, as the driver reads them.
std::vector<Bytes> split_messages(const Bytes &flight) {
  std::vector<Bytes> out;
  for (size_t i = 0; i + 4 <= flight.size();) {
    // A 24-bit big-endian body length after the type byte. With 0, 0, 0x24 it is 36, so the
    // message takes 40 bytes and the next starts at i + 40. The flight must consist of whole
    // messages, as the length is not compared with what is left.
    const size_t len = size_t(flight[i + 1]) << 16 | size_t(flight[i + 2]) << 8 | flight[i + 3];
    out.emplace_back(flight.begin() + long(i), flight.begin() + long(i + 4 + len));
    i += 4 + len;
  }
  return out;
}

// Plays the client by hand: it writes the ClientHello, reads the ServerHello and compares the
// hash, then reads the rest of the server's flight and compares again. The messages travel as
// plaintext records, as no keys are installed.
TEST(Transcript, TheSimpleHandshakeOfRfc8448GivesItsTranscriptHashes) {
  const qtest::KatCase k = traces().at(0);
  Tls13Conn c(tlsv1_3_client_method());
  write_message(c, qtest::unhex(k["ClientHello"]), KRVN_HS_CW_CLIENT_HELLO);
  c->statem.hand_state = KRVN_HS_CR_SERVER_HELLO;
  c.feed_record(SSL3_RT_HANDSHAKE, qtest::unhex(k["ServerHello"]));
  ASSERT_GT(read_message(c), 0);
  EXPECT_EQ(hash_now(c), k["HashToServerHello"]);
  const Bytes flight = qtest::unhex(k["ServerFlight"]);
  // The cut at byte 300 ignores message borders, so a message lying across it has to be put
  // together from two records.
  c.feed_record(SSL3_RT_HANDSHAKE, Bytes(flight.begin(), flight.begin() + 300));
  c.feed_record(SSL3_RT_HANDSHAKE, Bytes(flight.begin() + 300, flight.end()));
  for (const Bytes &m : split_messages(flight)) EXPECT_EQ(read_message(c), long(m.size() - 4));
  EXPECT_EQ(hash_now(c), k["HashToServerFinished"]);
  // The Finished read came with the expected peer value.
  EXPECT_EQ(c->s3.tmp.peer_finish_md_len, 32u);
}

TEST(Transcript, AHelloRetryRequestRestartsTheTranscriptWithTheMessageHash) {
  const qtest::KatCase k = traces().at(1);
  const Bytes message_hash = qtest::unhex(k["MessageHash"]);
  const Bytes hrr = qtest::unhex(k["HelloRetryRequest"]);
  // The client: the HelloRetryRequest is kept out when read, then put back
  // after the message hash.
  {
    Tls13Conn c(TLS_any_version_client_method());
    write_message(c, qtest::unhex(k["ClientHello1"]), KRVN_HS_CW_CLIENT_HELLO);
    c.feed_record(SSL3_RT_HANDSHAKE, hrr);
    ASSERT_GT(read_message(c), 0);
    // With no hash passed in, the message hash is computed from the transcript so far, which is
    // ClientHello1 alone because the HelloRetryRequest was kept out when read.
    ASSERT_EQ(create_synthetic_message_hash(c.c(), nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(c.transcript(), message_hash);
    // init_buf still holds the HelloRetryRequest, header included, from the read above. This must
    // come before the next write_message, which stages ClientHello2 over the same buffer.
    ASSERT_EQ(ssl3_finish_mac(c.c(), reinterpret_cast<unsigned char *>(c->init_buf->data), hrr.size()), 1);
    write_message(c, qtest::unhex(k["ClientHello2"]), KRVN_HS_CW_CLIENT_HELLO);
    c.feed_record(SSL3_RT_HANDSHAKE, qtest::unhex(k["ServerHello"]));
    ASSERT_GT(read_message(c), 0);
    EXPECT_EQ(hash_now(c), k["HashToServerHello"]);
  }
  // The server after a valid cookie: the hash of the first ClientHello,
  // the HelloRetryRequest it rebuilt and the ClientHello in hand.
  {
    Tls13Conn c(TLS_any_version_server_method());
    c.feed_record(SSL3_RT_HANDSHAKE, qtest::unhex(k["ClientHello2"]));
    ASSERT_GT(read_message(c), 0);
    // The + 4 skips the handshake header of the stored message hash, since the function takes the
    // bare hash. ClientHello2 must have been read already, because it goes back in after the
    // HelloRetryRequest.
    ASSERT_EQ(create_synthetic_message_hash(c.c(), message_hash.data() + 4, message_hash.size() - 4, hrr.data(),
                                            hrr.size()),
              1);
    write_message(c, qtest::unhex(k["ServerHello"]), KRVN_HS_SW_SERVER_HELLO);
    // The same expected value as on the client's side, so both ways of rebuilding the transcript
    // must agree.
    EXPECT_EQ(hash_now(c), k["HashToServerHello"]);
  }
}

// Restoring with nothing saved must fail with an internal error. On the second connection a
// repeated save keeps the same digest context, and a restore takes the hash back to its value
// before the Certificate was added.
TEST(Transcript, ThePostHandshakeDigestIsSavedOnceAndRestored) {
  Tls13Conn c(tlsv1_3_client_method());
  EXPECT_EQ(tls13_restore_handshake_digest_for_pha(c.c()), 0);
  EXPECT_EQ(qtest::hs::first_reason(), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  Tls13Conn d(tlsv1_3_client_method());
  write_message(d, message(SSL3_MT_CLIENT_HELLO, {1}), KRVN_HS_CW_CLIENT_HELLO);
  const std::string before = hash_now(d);
  ASSERT_EQ(tls13_save_handshake_digest_for_pha(d.c()), 1);
  EVP_MD_CTX *saved = d->pha_dgst;
  ASSERT_EQ(tls13_save_handshake_digest_for_pha(d.c()), 1);
  EXPECT_EQ(d->pha_dgst, saved);
  write_message(d, message(SSL3_MT_CERTIFICATE, {2}), KRVN_HS_CW_CERTIFICATE);
  EXPECT_NE(hash_now(d), before);
  ASSERT_EQ(tls13_restore_handshake_digest_for_pha(d.c()), 1);
  EXPECT_EQ(hash_now(d), before);
}

// The info callback gets no argument of the test's own, so its events gather in this shared list.
// It outlives a single test, so each use has to clear it first.
std::vector<std::pair<int, int>> &done_events() {
  static std::vector<std::pair<int, int>> e;
  return e;
}
void note(const SSL *, int type, int val) { done_events().emplace_back(type, val); }

TEST(Handshake, SetupCountsAndClearsWhatANewHandshakeStartsWithout) {
  Conn c(TLS_any_version_client_method());
  SSL_CONNECTION *sc = c.c();
  ASSERT_NE(sc, nullptr);
  // Filled with a non-zero pattern, and the two flags below set, so that the zeros expected after
  // setup show a real reset rather than values that were never touched.
  memset(sc->s3.client_random, 0xAA, sizeof sc->s3.client_random);
  c->hit = 1;
  c->s3.tmp.cert_req = 1;
  ASSERT_EQ(tls_setup_handshake(c.c()), 1);
  EXPECT_EQ(c->s3.client_random[0], 0);
  EXPECT_EQ(c->hit, 0);
  EXPECT_EQ(c->s3.tmp.cert_req, 0);
  EXPECT_EQ(c.ctx()->stats.sess_connect, 1);
  Conn d(DTLS_any_version_client_method());
  ASSERT_EQ(tls_setup_handshake(d.c()), 1);
  EXPECT_EQ(d->statem.use_timer, 1);
  // A server that has no suite for its highest version.
  Conn s(TLS_any_version_server_method());
  // With TLS 1.3 as the minimum and its suite list empty, no suite fits the highest version. Setup
  // must fail with an alert before it counts an accepted handshake.
  s->min_proto_version = TLS1_3_VERSION;
  ASSERT_EQ(SSL_set_ciphersuites(s.ssl(), ""), 1);
  EXPECT_EQ(tls_setup_handshake(s.c()), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), SSL_R_NO_CIPHERS_AVAILABLE);
  EXPECT_EQ(errs[0].data, "No ciphers enabled for max supported SSL/TLS version");
  EXPECT_EQ(s.written().back().body, Bytes({SSL3_AL_FATAL, SSL_AD_HANDSHAKE_FAILURE}));
  EXPECT_EQ(s.ctx()->stats.sess_accept, 0);
}

TEST(Handshake, FinishingFreesTheTlsBufferKeepsTheDtlsOneAndAnnouncesARealHandshakeOnly) {
  for (const bool dtls : {false, true}) {
    Conn c(dtls ? DTLS_any_version_client_method() : TLS_any_version_client_method());
    c.ready_for_messages();
    SSL_set_info_callback(c.ssl(), note);
    done_events().clear();
    // Puts the buffering BIO in place, so that the null bbio checked after finishing shows it was
    // removed.
    ASSERT_EQ(ssl_init_wbio_buffer(c.c()), 1);
    c->statem.cleanuphand = 1;
    c->renegotiate = 1;
    EXPECT_EQ(tls_finish_handshake(c.c(), 0, 1, 1), KRVN_WORK_DONE_STOP);
    // True for TLS, where the buffer must be gone, and false for DTLS, where it must remain.
    EXPECT_EQ(c->init_buf == nullptr, !dtls);
    EXPECT_EQ(c->bbio, nullptr);
    EXPECT_EQ(c->statem.in_init, 0);
    EXPECT_EQ(c->statem.cleanuphand, 0);
    EXPECT_EQ(c->renegotiate, 0);
    EXPECT_EQ(c->handshake_func, krvn_statem_connect);
    EXPECT_EQ(c.ctx()->stats.sess_connect_good, 1);
    EXPECT_EQ(done_events(), (std::vector<std::pair<int, int>>{{0x20, 1}}));
  }
  // A TLS 1.3 post-handshake exchange after the first handshake stays
  // quiet, and without stop stays in init.
  Conn c(tlsv1_3_client_method());
  SSL_set_info_callback(c.ssl(), note);
  done_events().clear();
  // With both Finished lengths non-zero the first handshake counts as done, which makes this call
  // a post-handshake exchange.
  c->s3.tmp.finish_md_len = c->s3.tmp.peer_finish_md_len = 32;
  EXPECT_EQ(tls_finish_handshake(c.c(), 0, 0, 0), KRVN_WORK_DONE_CONTINUE);
  EXPECT_TRUE(done_events().empty());
  EXPECT_EQ(c->statem.in_init, 1);
}

}  // namespace

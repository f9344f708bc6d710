// The server's ClientHello: the record it takes each fixture apart into
// (RFC 8448's TLS 1.3 hello, a TLS 1.2 one, SSLv2-format ones), the
// framing it refuses, the renegotiation it refuses, and the client-hello
// callback that asks to be called again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;
using MethodFn = const SSL_METHOD *(*)();

// Feeds ClientHello bodies to a server endpoint that waits for one and checks what becomes of
// them. The work has two stages: tls_process_client_hello takes the body apart into
// sc->clienthello, and tls_post_process_client_hello runs the callback and the version check on
// that stored hello. Parsing tests use the first stage alone, while the callback and version tests
// put a hello in place themselves and start at the second. The SSLv2 format is chosen by the
// version of the current record, which a test sets before the call. In the refusals that check it,
// the stored hello is null afterwards.
struct Server : qtest::Endpoint {
  explicit Server(MethodFn m = tlsv1_2_server_method) : Endpoint(m()) {
    sc->server = 1;
    sc->statem.hand_state = KRVN_HS_SR_CLIENT_HELLO;
  }
  int process(const Bytes &body) {
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    return tls_process_client_hello(sc, &pkt);
  }
  void finished_a_handshake() {
    // Nonzero lengths make the server count a handshake as done, so the next hello is a
    // renegotiation. 12 bytes is the length of TLS 1.2 verify data.
    sc->s3.tmp.finish_md_len = 12;
    sc->s3.tmp.peer_finish_md_len = 12;
  }
  // An alert's first byte is its level; -1 means that nothing was written.
  int alert_level() const { return layer.written.empty() ? -1 : layer.written.back().data.at(0); }
};

// The extension table is split out by the extension framework; without it
// a hello cannot be taken apart whole.
bool extension_framework_built() {
  Server s;
  PACKET empty;
  packet_null_init(&empty);
  RAW_EXTENSION *raw = nullptr;
  size_t n = 0;
  // An empty block is valid input and has to give success, so a failure here speaks of the
  // framework and not of the data.
  const int ok = tls_collect_extensions(s.sc, &empty, EXT_CTX_CLIENT_HELLO, &raw, &n, 1);
  KRVN_free(raw);
  return ok == 1;
}

Bytes bytes_of(const PACKET &p) { return Bytes(packet_data(&p), packet_end(&p)); }

TEST(ClientHelloParse, Fixtures) {
  if (!extension_framework_built()) GTEST_SKIP() << "the extension framework is not built in this tree";
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/statem_srvr/client_hellos.txt")) {
    SCOPED_TRACE(c.at("Name"));
    Server s;
    const bool v2 = c.at("IsV2") == "1";
    if (v2) s.sc->rlayer.tlsrecs[0].version = 2;
    const Bytes body = qtest::unhex(c.at("Body"));  // the record's views point into it
    ASSERT_EQ(s.process(body), KRVN_PROCESS_CONTINUE_PROCESSING);
    const CLIENTHELLO_MSG *h = s.sc->clienthello;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->isv2, v2 ? 1 : 0);
    EXPECT_EQ(h->legacy_version, std::stoul(c.at("Version"), nullptr, 16));
    EXPECT_EQ(Bytes(h->random, h->random + 32), qtest::unhex(c.at("Random")));
    EXPECT_EQ(Bytes(h->session_id, h->session_id + h->session_id_len), qtest::unhex(c.at("SessionId")));
    EXPECT_EQ(bytes_of(h->ciphersuites), qtest::unhex(c.at("CipherSuites")));
    EXPECT_EQ(Bytes(h->compressions, h->compressions + h->compressions_len), qtest::unhex(c.at("Compressions")));
    EXPECT_EQ(packet_remaining(&h->extensions), std::stoul(c.at("ExtensionsLength")));
  }
}

TEST(ClientHelloParse, FramingRefused) {
  const Bytes hello12 = qtest::unhex(qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/statem_srvr/client_hellos.txt")
                                         .at(1)
                                         .at("Body"));
  Bytes trailing = hello12;  // an extension block that ends before the message
  trailing.insert(trailing.end(), {0x00, 0x00, 0x00});
  Bytes long_id = hello12;
  // The session id's length comes after 2 version bytes and 32 random bytes, at offset 34. An id
  // may have 32 bytes, so 33 is one too many.
  long_id[34] = 33;
  Bytes short_suites = hello12;
  short_suites.resize(hello12.size() - 4);
  // An SSLv2 hello starts with its type, a version and the lengths of suites, session id and
  // challenge, two bytes each. This one stops before the challenge length.
  const Bytes v2_head = {1, 3, 1, 0, 3, 0, 0};
  // Announces 33 session id bytes and carries none, yet the expected alert is illegal_parameter:
  // the size of the id is what gets refused.
  const Bytes v2_long_id = {1, 3, 1, 0, 0, 0, 33, 0, 16};
  // The lengths 3, 0 and 0 account for the suite 00 00 2f, which leaves ff over.
  const Bytes v2_extra = {1, 3, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0x2f, 0xff};
  const struct {
    const char *name;
    Bytes body;
    bool v2;
    int alert;
    int reason;
  } rows[] = {
      {"one byte", {3}, false, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT},
      {"trailing bytes", trailing, false, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"33-byte session id", long_id, false, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"truncated", short_suites, false, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"v2 short lengths", v2_head, true, SSL_AD_DECODE_ERROR, SSL_R_RECORD_LENGTH_MISMATCH},
      {"v2 33-byte session id", v2_long_id, true, SSL_AD_ILLEGAL_PARAMETER, SSL_R_LENGTH_MISMATCH},
      {"v2 bytes after the challenge", v2_extra, true, SSL_AD_DECODE_ERROR, SSL_R_RECORD_LENGTH_MISMATCH},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    Server s;
    if (r.v2) s.sc->rlayer.tlsrecs[0].version = 2;
    ERR_clear_error();
    EXPECT_EQ(s.process(r.body), KRVN_PROCESS_ERROR);
    EXPECT_EQ(s.alert(), r.alert);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), r.reason);
    EXPECT_EQ(s.sc->clienthello, nullptr);
  }
}

// An SSLv2-format record can only open a connection.
TEST(ClientHelloParse, Sslv2OnlyFirst) {
  // Well formed, with 3 suite bytes, no session id and a 16-byte challenge, so the refusals below
  // come from when it arrives.
  const Bytes v2 = {1, 3, 1, 0, 3, 0, 0, 0, 16, 0, 0, 0x2f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Server reneg;
  reneg.finished_a_handshake();
  // Without this flag the hello would be turned away with the no_renegotiation warning, as
  // UnaskedHello shows.
  reneg.sc->renegotiate = 1;
  reneg.sc->rlayer.tlsrecs[0].version = 2;
  EXPECT_EQ(reneg.process(v2), KRVN_PROCESS_ERROR);
  EXPECT_EQ(reneg.alert(), SSL_AD_UNEXPECTED_MESSAGE);
  Server after_hrr;
  after_hrr.sc->hello_retry_request = SSL_HRR_PENDING;
  after_hrr.sc->rlayer.tlsrecs[0].version = 2;
  EXPECT_EQ(after_hrr.process(v2), KRVN_PROCESS_ERROR);
  EXPECT_EQ(after_hrr.alert(), SSL_AD_UNEXPECTED_MESSAGE);
}

// A DTLS server that wants a cookie drops a hello without one silently;
// the HelloVerifyRequest answers it.
TEST(ClientHelloParse, DtlsHelloWithoutCookieDropped) {
  Server s(dtlsv1_2_server_method);
  s.sc->options |= SSL_OP_COOKIE_EXCHANGE;
  Bytes body = {0xFE, 0xFD};
  body.insert(body.end(), 32, 0x11);
  // No session id, an empty cookie, one suite and the null compression method. The hello is
  // complete, so the empty cookie is what gets it dropped.
  body.insert(body.end(), {0, 0, 0, 2, 0xC0, 0x2F, 1, 0});
  EXPECT_EQ(s.process(body), KRVN_PROCESS_FINISHED_READING);
  EXPECT_EQ(s.alert(), -1);
  EXPECT_EQ(s.sc->clienthello, nullptr);
}

// A renegotiation the server did not ask for: refused with a warning, and
// the connection goes on; taken on only when both the option and the
// peer's safe signalling allow it.
TEST(ClientHelloRenegotiation, UnaskedHello) {
  // A version and nothing more. A server that refuses the renegotiation does not mind the missing
  // rest, while the one that takes it on fails on it, which shows that parsing began.
  const Bytes body = {3, 3};
  Server refused;
  refused.finished_a_handshake();
  EXPECT_EQ(refused.process(body), KRVN_PROCESS_FINISHED_READING);
  EXPECT_EQ(refused.alert_level(), SSL3_AL_WARNING);
  EXPECT_EQ(refused.alert(), SSL_AD_NO_RENEGOTIATION);
  // The warning must leave the state machine out of its error state, or the running connection
  // would be lost.
  EXPECT_EQ(krvn_statem_in_error(refused.sc), 0);

  Server unsafe;
  unsafe.finished_a_handshake();
  unsafe.sc->options |= SSL_OP_ALLOW_CLIENT_RENEGOTIATION;
  EXPECT_EQ(unsafe.process(body), KRVN_PROCESS_FINISHED_READING) << "the peer never signalled safe renegotiation";
  EXPECT_EQ(unsafe.alert(), SSL_AD_NO_RENEGOTIATION);

  Server taken;
  taken.finished_a_handshake();
  taken.sc->options |= SSL_OP_ALLOW_CLIENT_RENEGOTIATION;
  taken.sc->s3.send_connection_binding = 1;
  // Taken on: the short body then fails as framing, after the flags.
  EXPECT_EQ(taken.process(body), KRVN_PROCESS_ERROR);
  EXPECT_EQ(taken.sc->renegotiate, 1);
  EXPECT_EQ(taken.sc->new_session, 1);
  EXPECT_EQ(taken.alert(), SSL_AD_DECODE_ERROR);

  Server tls13(tlsv1_3_server_method);
  tls13.finished_a_handshake();
  EXPECT_EQ(tls13.process(body), KRVN_PROCESS_ERROR);
  EXPECT_EQ(tls13.alert(), SSL_AD_INTERNAL_ERROR);
}

// Plays a callback that asks for time and then decides: with the defaults three calls return -1
// and the fourth returns 0 with an alert. The pointers in seen are stale once the hello is freed
// and serve for comparing addresses, so the random is copied at each call.
struct HelloCb {
  int retries_left = 3;
  int final_result = 0;
  int final_alert = SSL_AD_HANDSHAKE_FAILURE;
  std::vector<const CLIENTHELLO_MSG *> seen;
  std::vector<Bytes> randoms;
  static int cb(SSL *ssl, int *al, void *arg) {
    auto *self = static_cast<HelloCb *>(arg);
    const CLIENTHELLO_MSG *h = qtest::conn(ssl)->clienthello;
    self->seen.push_back(h);
    self->randoms.emplace_back(h->random, h->random + 32);
    if (self->retries_left-- > 0) return -1;
    *al = self->final_alert;
    return self->final_result;
  }
};

// Takes the place of the parsing stage. The hello belongs to the connection from here on, and the
// zeroed memory leaves its other lengths at 0. The random runs 0, 7, 14 up to 217, so no two bytes
// are alike.
CLIENTHELLO_MSG *stored_hello(SSL_CONNECTION *s, unsigned int version, bool v2) {
  auto *h = static_cast<CLIENTHELLO_MSG *>(KRVN_zalloc(sizeof(CLIENTHELLO_MSG)));
  h->legacy_version = version;
  h->isv2 = v2 ? 1 : 0;
  for (int i = 0; i < 32; ++i) h->random[i] = static_cast<unsigned char>(i * 7);
  s->clienthello = h;
  return h;
}

// Each retry sees the same hello; the callback's refusal carries its own
// alert and ends the hello.
TEST(ClientHelloCallback, RetriesSeeTheSameHello) {
  Server s;
  HelloCb cb;
  SSL_CTX_set_client_hello_cb(s.ctx, HelloCb::cb, &cb);
  CLIENTHELLO_MSG *h = stored_hello(s.sc, TLS1_2_VERSION, false);
  for (int i = 0; i < 3; ++i) {
    // The stage handed in comes back, which tells the caller to call again with it; the hello has
    // to stay stored until then.
    EXPECT_EQ(tls_post_process_client_hello(s.sc, KRVN_WORK_MORE_A), KRVN_WORK_MORE_A);
    EXPECT_EQ(s.sc->rwstate, SSL_CLIENT_HELLO_CB);
    EXPECT_EQ(s.sc->clienthello, h);
  }
  EXPECT_EQ(tls_post_process_client_hello(s.sc, KRVN_WORK_MORE_A), KRVN_WORK_ERROR);
  ASSERT_EQ(cb.seen.size(), 4u);
  for (size_t i = 1; i < cb.seen.size(); ++i) {
    EXPECT_EQ(cb.seen[i], cb.seen[0]);
    EXPECT_EQ(cb.randoms[i], cb.randoms[0]);
  }
  EXPECT_EQ(s.alert(), SSL_AD_HANDSHAKE_FAILURE);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_CALLBACK_FAILED);
  EXPECT_EQ(s.sc->clienthello, nullptr);
}

TEST(ClientHelloStageA, Sslv2VersionsRefused) {
  // The major byte decides: 0x0203 ends in 03, but its major version is 2, so it is refused like
  // 0x0002.
  for (unsigned int version : {0x0002u, 0x0203u}) {
    SCOPED_TRACE(version);
    Server s;
    stored_hello(s.sc, version, true);
    EXPECT_EQ(tls_post_process_client_hello(s.sc, KRVN_WORK_MORE_A), KRVN_WORK_ERROR);
    EXPECT_EQ(s.alert(), SSL_AD_PROTOCOL_VERSION);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_UNKNOWN_PROTOCOL);
    EXPECT_EQ(s.sc->clienthello, nullptr);
  }
}

}  // namespace

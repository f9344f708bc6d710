// The QUIC connection object and its stream objects: what a new
// connection holds, the two client methods, the option masks, the
// suites a QUIC connection may name, the refusing slots, the default
// stream and the references between a connection and its streams.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/quic_sstream.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/recording_entries.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::quic {
namespace {

class QuicConnObjects : public RuntimeTest {};

QUIC_XSO *xso_of(SSL *s) { return reinterpret_cast<QUIC_XSO *>(s); }

TEST_F(QuicConnObjects, BothMethodsMakeTheSameNewConnection) {
  const SSL_METHOD *plain = KRVN_QUIC_client_method(), *thread = KRVN_QUIC_client_thread_method();
  EXPECT_NE(plain, thread);
  EXPECT_EQ(memcmp(plain, thread, sizeof *plain), 0);
  EXPECT_EQ(plain->version, 0xFFFFFu);
  EXPECT_TRUE(krvn::ssl::is_quic_client_method(plain));
  EXPECT_TRUE(krvn::ssl::is_quic_client_method(thread));
  EXPECT_FALSE(krvn::ssl::is_quic_client_method(TLS_any_version_client_method()));
  for (const SSL_METHOD *m : {plain, thread}) {
    SCOPED_TRACE(m == plain ? "client method" : "client thread method");
    ConnEnv::Options o;
    o.method = m;
    ConnEnv env(o);
    ASSERT_NE(env.client, nullptr);
    QUIC_CONNECTION *qc = env.qc();
    EXPECT_EQ(env.client->type, KRVN_SSL_TYPE_QUIC_CONNECTION);
    EXPECT_EQ(SSL_get_ssl_method(env.client), m);
    EXPECT_EQ(SSL_is_quic(env.client), 1);
    EXPECT_EQ(qc->default_stream_mode, KRVN_QUIC_DEFAULT_STREAM_MODE_AUTO_BIDI);
    EXPECT_EQ(qc->incoming_stream_policy, KRVN_QUIC_INCOMING_STREAM_POLICY_AUTO);
    EXPECT_EQ(qc_get_effective_incoming_stream_policy(qc), KRVN_QUIC_INCOMING_STREAM_POLICY_ACCEPT);
    EXPECT_EQ(SSL_get_blocking_mode(env.client), 0);
    EXPECT_EQ(SSL_get_stream_type(env.client), SSL_STREAM_TYPE_BIDI) << "its default stream may go either way";
    EXPECT_EQ(qc->desires_blocking, 1u);
    EXPECT_EQ(qc->as_server, 0u);
    EXPECT_EQ(qc->started, 0u);
    EXPECT_EQ(SSL_get0_connection(env.client), env.client);
    EXPECT_EQ(SSL_is_connection(env.client), 1);
    EXPECT_EQ(SSL_get_key_update_type(env.client), -1);
    // The inner object is a TLS connection kept to QUIC's TLS 1.3.
    SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(qc->tls);
    ASSERT_NE(sc, nullptr);
    EXPECT_NE(sc->s3.flags & TLS1_FLAGS_QUIC, 0u);
    EXPECT_EQ(sc->user_ssl, env.client);
    EXPECT_TRUE(env.handshake()) << env.describe();
  }
}

// What the context's options become on the connection, its inner TLS
// object and a stream object, with all option bits set, and the cleanse
// bit reaching the stream's buffers.
TEST_F(QuicConnObjects, OptionMasksOfConnectionInnerObjectAndStream) {
  for (const uint64_t options : {~UINT64_C(0), ~UINT64_C(0) & ~KRVN_QUIC_OPTION_CLEANSE}) {
    ConnEnv::Options o;
    uint64_t ctx_options = 0;
    o.configure = [&](SSL_CTX *c) { ctx_options = SSL_CTX_set_options(c, options); };
    ConnEnv env(o);
    ASSERT_NE(env.client, nullptr);
    QUIC_CONNECTION *qc = env.qc();
    EXPECT_EQ(qc->default_ssl_options, ctx_options & UINT64_C(0x3DF6FFB87));
    EXPECT_EQ(krvn::ssl::tls_connection_only(qc->tls)->options, ctx_options & UINT64_C(0x3DF6FFB85));
    ASSERT_TRUE(env.handshake()) << env.describe();
    SSL *stream = env.new_stream_object();
    ASSERT_NE(stream, nullptr);
    QUIC_XSO *xso = xso_of(stream);
    EXPECT_EQ(xso->ssl_options, qc->default_ssl_options & UINT64_C(0x0DE0FA987));
    EXPECT_EQ(xso->ssl_mode, qc->default_ssl_mode);
    EXPECT_EQ(xso->stream->sstream->cleanse, (options & KRVN_QUIC_OPTION_CLEANSE) != 0 ? 1u : 0u);
    EXPECT_EQ(xso->stream->rstream->fl.cleanse, (options & KRVN_QUIC_OPTION_CLEANSE) != 0 ? 1 : 0);
    EXPECT_EQ(SSL_get0_connection(stream), env.client);
    EXPECT_EQ(SSL_is_connection(stream), 0);
    EXPECT_EQ(qc->num_xso, 1u);
    SSL_free(stream);
    EXPECT_EQ(qc->num_xso, 0u);
  }
}

TEST_F(QuicConnObjects, CipherByBytesOnlyForTheQuicSuites) {
  struct Case {
    unsigned char bytes[2];
    const char *name;  // null: none
  };
  const Case cases[] = {
      {{0x13, 0x01}, "TLS_AES_128_GCM_SHA256"},
      {{0x13, 0x02}, "TLS_AES_256_GCM_SHA384"},
      {{0x13, 0x03}, "TLS_CHACHA20_POLY1305_SHA256"},
      {{0x13, 0x04}, nullptr},  // TLS_AES_128_CCM_SHA256
      {{0x13, 0x05}, nullptr},  // TLS_AES_128_CCM_8_SHA256
      {{0x00, 0x2F}, nullptr},  // a TLS 1.2 suite
      {{0xFF, 0xFF}, nullptr},  // no suite
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.bytes[0]} << " " << int{c.bytes[1]});
    const SSL_CIPHER *got = KRVN_QUIC_client_method()->get_cipher_by_char(c.bytes);
    if (c.name == nullptr) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(SSL_CIPHER_standard_name(got), c.name);
    }
  }
  EXPECT_EQ(KRVN_QUIC_client_method()->num_ciphers(), 0);
  EXPECT_EQ(KRVN_QUIC_client_method()->get_cipher(0), nullptr);
}

TEST_F(QuicConnObjects, InitAndResetSlotsRefuse) {
  ConnEnv env;
  ASSERT_NE(env.client, nullptr);
  EXPECT_EQ(SSL_clear(env.client), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_UNSUPPORTED, "krvn_quic_reset"));
  EXPECT_EQ(SSL_get_ssl_method(env.client)->ssl_init(env.client), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_UNSUPPORTED, "krvn_quic_clear"));
  EXPECT_EQ(SSL_get_ssl_method(env.client)->ssl_reset(nullptr), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_NULL_PARAMETER, "expect_quic"));
}

// The layer's table is in force once a QUIC method is asked for; a table
// installed later (here a recorder) takes the calls while it is there.
TEST_F(QuicConnObjects, PublicCallsReachTheTableInForce) {
  ConnEnv::Options no_bios;
  no_bios.wire = false;
  ConnEnv env(no_bios);
  ASSERT_NE(env.client, nullptr);
  const krvn_quic_entries *in_force = krvn_quic_install_entries(nullptr);
  EXPECT_EQ(in_force, krvn_quic_layer_entries());
  krvn_quic_install_entries(in_force);
  {
    Recorder rec;
    rec.results["do_handshake"] = 7;
    EXPECT_EQ(SSL_do_handshake(env.client), 7);
    EXPECT_EQ(KRVN_QUIC_client_method(), SSL_get_ssl_method(env.client));  // does not take the recorder's place
    SSL_want(env.client);
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].entry, "do_handshake");
    EXPECT_EQ(rec.calls[1].entry, "want");
  }
  EXPECT_EQ(SSL_do_handshake(env.client), -1);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_BIO_NOT_SET, "quic_do_handshake"));
}

// A default stream holds no counted reference on its connection, so
// freeing the connection frees it; detached it is the caller's and holds
// one again.
TEST_F(QuicConnObjects, DefaultStreamAttachDetachAndFree) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  QUIC_CONNECTION *qc = env.qc();
  SSL *stream = env.new_stream_object();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(env.client->references, 2);

  SSL_up_ref(stream);
  EXPECT_EQ(krvn_quic_attach_stream(env.client, stream), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_INVALID_ARGUMENT, "krvn_quic_attach_stream",
                                      "stream being attached must have only 1 reference"));
  SSL_free(stream);
  EXPECT_EQ(krvn_quic_attach_stream(env.client, env.client), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_PASSED_NULL_PARAMETER, "krvn_quic_attach_stream",
                                      "stream to attach must be a valid QUIC stream"));
  EXPECT_EQ(krvn_quic_attach_stream(stream, stream), 0);
  EXPECT_EQ(take_raised(), quic_error(SSL_R_CONN_USE_ONLY, "expect_quic_conn_only"));

  ASSERT_EQ(krvn_quic_attach_stream(env.client, stream), 1);
  EXPECT_EQ(qc->default_xso, xso_of(stream));
  EXPECT_EQ(env.client->references, 1);
  EXPECT_EQ(qc->default_xso_created, 1u);
  // A connection used as one stream rejects what the peer opens.
  EXPECT_EQ(qc_get_effective_incoming_stream_policy(qc), KRVN_QUIC_INCOMING_STREAM_POLICY_REJECT);
  SSL *other = env.new_stream_object();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(krvn_quic_attach_stream(env.client, other), 0);
  EXPECT_EQ(take_raised(), quic_error(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "krvn_quic_attach_stream",
                                      "connection already has a default stream"));
  SSL_free(other);

  EXPECT_EQ(krvn_quic_detach_stream(env.client), stream);
  EXPECT_EQ(qc->default_xso, nullptr);
  EXPECT_EQ(env.client->references, 2);
  EXPECT_EQ(krvn_quic_detach_stream(env.client), nullptr);
  ASSERT_EQ(krvn_quic_attach_stream(env.client, stream), 1);
  // The connection goes with its default stream (the sanitizers see any
  // leak or double free).
  SSL_free(env.client);
  env.client = nullptr;
}

// A stream let go of unfinished tells the peer: a reset with code 0 for
// its send part and a stop for its receive part; a concluded one only the
// stop.
TEST_F(QuicConnObjects, FreeingAStreamObjectResetsWhatIsUnfinished) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL *open = env.new_stream_object(), *concluded = env.new_stream_object();
  ASSERT_TRUE(open != nullptr && concluded != nullptr);
  QUIC_STREAM *qs_open = xso_of(open)->stream, *qs_concluded = xso_of(concluded)->stream;
  QUIC_STREAM_MAP *qsm = krvn_quic_channel_get_qsm(env.client_ch());
  static const unsigned char hi[] = "hi";
  size_t took = 0;
  ASSERT_EQ(krvn_quic_sstream_append(qs_open->sstream, hi, sizeof hi, &took), 1);
  krvn_quic_stream_map_update_state(qsm, qs_open);
  krvn_quic_sstream_fin(qs_concluded->sstream);
  krvn_quic_stream_map_update_state(qsm, qs_concluded);
  const uint64_t id_open = qs_open->id;
  ASSERT_TRUE(env.run([&] { return krvn_quic_channel_get_stream_by_id(env.server_ch, id_open) != nullptr; }))
      << env.describe();

  SSL_free(open);
  SSL_free(concluded);
  EXPECT_EQ(qs_open->deleted, 1u);
  EXPECT_EQ(qs_open->send_state, QUIC_SSTREAM_STATE_RESET_SENT);
  EXPECT_EQ(qs_open->reset_stream_aec, 0u);
  EXPECT_EQ(qs_open->stop_sending, 1u);
  EXPECT_EQ(qs_open->stop_sending_aec, 0u);
  EXPECT_EQ(qs_concluded->deleted, 1u);
  EXPECT_NE(qs_concluded->send_state, QUIC_SSTREAM_STATE_RESET_SENT);
  EXPECT_EQ(qs_concluded->stop_sending, 1u);
  EXPECT_EQ(env.qc()->num_xso, 0u);
  EXPECT_EQ(env.client->references, 1);
  QUIC_STREAM *peer = krvn_quic_channel_get_stream_by_id(env.server_ch, id_open);
  ASSERT_TRUE(env.run([&] { return peer->recv_state == QUIC_RSTREAM_STATE_RESET_RECVD && peer->peer_stop_sending; }))
      << env.describe();
  EXPECT_EQ(peer->peer_reset_stream_aec, 0u);
  EXPECT_EQ(peer->peer_stop_sending_aec, 0u);
}

// The last stream object frees a connection the application has let go
// of (the sanitizers see a leak or a use after free).
TEST_F(QuicConnObjects, TheLastStreamObjectReleasesItsConnection) {
  ConnEnv env;
  ASSERT_TRUE(env.handshake()) << env.describe();
  SSL *stream = env.new_stream_object();
  ASSERT_NE(stream, nullptr);
  SSL *conn = env.client;
  env.client = nullptr;
  SSL_free(conn);
  EXPECT_EQ(conn->references, 1);
  EXPECT_EQ(reinterpret_cast<QUIC_CONNECTION *>(conn)->num_xso, 1u);
  SSL_free(stream);
}

}  // namespace
}  // namespace qtest::quic

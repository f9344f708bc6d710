// The TLS calls that answer differently once the context's method is a
// QUIC client method, each beside a TLS context that answers as before.
#include <gtest/gtest.h>

#include "tests/runtime/runtime_fixture.h"
#include "tests/ssl/quic/support/conn_env.h"

namespace qtest::quic {
namespace {

class QuicTlsCalls : public RuntimeTest {};

int early_data_ok(SSL *, void *) { return 1; }
int npn_select(SSL *, unsigned char **, unsigned char *, const unsigned char *, unsigned int, void *) { return 0; }
int npn_advertise(SSL *, const unsigned char **, unsigned int *, void *) { return 0; }

TEST_F(QuicTlsCalls, ContextKeepsItsMethod) {
  hs::CtxPtr quic(SSL_CTX_new(KRVN_QUIC_client_method()));
  EXPECT_EQ(SSL_CTX_set_ssl_version(quic.get(), TLS_any_version_client_method()), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), SSL_R_WRONG_SSL_VERSION);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), 266);
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_get_ssl_method(quic.get()), KRVN_QUIC_client_method());
  hs::CtxPtr tls(SSL_CTX_new(TLS_any_version_client_method()));
  EXPECT_EQ(SSL_CTX_set_ssl_version(tls.get(), TLS_any_version_method()), 1);
}

// A connection keeps its method: a QUIC one takes no other, and no TLS
// connection takes a QUIC one.
TEST_F(QuicTlsCalls, ConnectionMethodIsNotReplacedAcrossQuic) {
  ConnEnv env;
  EXPECT_EQ(SSL_set_ssl_method(env.client, KRVN_QUIC_client_method()), 1);
  EXPECT_EQ(SSL_set_ssl_method(env.client, KRVN_QUIC_client_thread_method()), 0);
  EXPECT_EQ(SSL_set_ssl_method(env.client, TLS_any_version_client_method()), 0);
  EXPECT_EQ(SSL_get_ssl_method(env.client), KRVN_QUIC_client_method());
  hs::CtxPtr tls_ctx(SSL_CTX_new(TLS_any_version_client_method()));
  hs::SslPtr tls(SSL_new(tls_ctx.get()));
  for (const SSL_METHOD *m : {KRVN_QUIC_client_method(), KRVN_QUIC_client_thread_method()}) {
    EXPECT_EQ(SSL_set_ssl_method(tls.get(), m), 0);
    EXPECT_EQ(SSL_get_ssl_method(tls.get()), TLS_any_version_client_method());
  }
  EXPECT_EQ(SSL_set_ssl_method(tls.get(), TLS_any_version_method()), 1);
}

// Quiet shutdown, the fragment-length mode and the early-data callback
// stay on the context; NPN callbacks are not kept at all.
TEST_F(QuicTlsCalls, WhatANewConnectionDoesNotTakeFromItsContext) {
  for (const bool quic : {true, false}) {
    SCOPED_TRACE(quic ? "QUIC context" : "TLS context");
    hs::CtxPtr ctx(SSL_CTX_new(quic ? KRVN_QUIC_client_method() : TLS_any_version_client_method()));
    SSL_CTX_set_quiet_shutdown(ctx.get(), 1);
    EXPECT_EQ(SSL_CTX_set_tlsext_max_fragment_length(ctx.get(), 2), 1);
    SSL_CTX_set_allow_early_data_cb(ctx.get(), early_data_ok, ctx.get());
    SSL_CTX_set_next_proto_select_cb(ctx.get(), npn_select, nullptr);
    SSL_CTX_set_next_protos_advertised_cb(ctx.get(), npn_advertise, nullptr);
    EXPECT_EQ(ctx->npn_select_cb != nullptr, !quic);
    EXPECT_EQ(ctx->npn_advertised_cb != nullptr, !quic);
    hs::SslPtr s(SSL_new(ctx.get()));
    ASSERT_NE(s, nullptr);
    const SSL_CONNECTION *sc = krvn::ssl::connection_of(s.get());
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->quiet_shutdown, quic ? 0 : 1);
    EXPECT_EQ(sc->ext.max_fragment_len_mode, quic ? 0 : 2);
    EXPECT_EQ(sc->allow_early_data_cb != nullptr, !quic);
  }
}

// QUIC pads its own packets: a QUIC context or connection takes no
// record padding but "none".
TEST_F(QuicTlsCalls, NoRecordPadding) {
  ConnEnv env;
  SSL_CTX *quic = env.client_ctx.get();
  EXPECT_EQ(SSL_CTX_set_block_padding(quic, 16), 0);
  EXPECT_EQ(SSL_CTX_set_block_padding(quic, 1), 1);
  EXPECT_EQ(SSL_set_block_padding(env.client, 16), 0);
  EXPECT_EQ(SSL_set_block_padding(env.client, 1), 1);
  EXPECT_EQ(SSL_set_block_padding(env.client, 0), 1);
  hs::CtxPtr tls(SSL_CTX_new(TLS_any_version_client_method()));
  EXPECT_EQ(SSL_CTX_set_block_padding(tls.get(), 16), 1);
  ERR_clear_error();
}

// SRTP is DTLS's: a QUIC context and a QUIC connection refuse profiles
// (1 is the failure of these calls).
TEST_F(QuicTlsCalls, SrtpProfilesRefused) {
  ConnEnv env;
  EXPECT_EQ(SSL_CTX_set_tlsext_use_srtp(env.client_ctx.get(), "SRTP_AES128_CM_SHA1_80"), 1);
  EXPECT_EQ(SSL_set_tlsext_use_srtp(env.client, "SRTP_AES128_CM_SHA1_80"), 1);
  EXPECT_EQ(SSL_get_srtp_profiles(env.client), nullptr);
  hs::CtxPtr dtls(SSL_CTX_new(DTLS_any_version_client_method()));
  EXPECT_EQ(SSL_CTX_set_tlsext_use_srtp(dtls.get(), "SRTP_AES128_CM_SHA1_80"), 0);
  ERR_clear_error();
}

// A QUIC context's connect chain dials over datagrams.
TEST_F(QuicTlsCalls, SslConnectChainIsDatagram) {
  for (const bool quic : {true, false}) {
    SCOPED_TRACE(quic ? "QUIC context" : "TLS context");
    hs::CtxPtr ctx(SSL_CTX_new(quic ? KRVN_QUIC_client_method() : TLS_any_version_client_method()));
    BIO *chain = BIO_new_ssl_connect(ctx.get());
    ASSERT_NE(chain, nullptr);
    BIO *con = BIO_next(chain);
    ASSERT_NE(con, nullptr);
    EXPECT_EQ(BIO_get_sock_type(con), quic ? BSD_SOCK_DGRAM : BSD_SOCK_STREAM);
    SSL *s = nullptr;
    BIO_ctrl(chain, BIO_C_GET_SSL, 0, &s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SSL_is_quic(s), quic ? 1 : 0);
    BIO_free_all(chain);
    BIO *buffered = BIO_new_buffer_ssl_connect(ctx.get());
    ASSERT_NE(buffered, nullptr);
    // A QUIC chain has no buffer in front: datagrams are not a byte stream.
    EXPECT_EQ(BIO_method_type(buffered) == BIO_TYPE_SSL, quic);
    BIO_free_all(buffered);
  }
}

}  // namespace
}  // namespace qtest::quic

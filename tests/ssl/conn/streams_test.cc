// A connection's streams: the ownership rules of SSL_set_bio, the
// buffering stream in front of the write side, descriptors shared between
// the sides, a plain echo over loopback sockets, and the role setters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "include/internal/bio.h"
#include "include/korvane/sslerr.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"
#include "tests/ssl/ssl_fixture.h"

using qtest::conn;
using qtest::take_reason;

namespace {

// A connection of its own context.
class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    SSL_CTX *ctx = SSL_CTX_new(TLS_any_version_method());
    ASSERT_NE(ctx, nullptr);
    s_ = SSL_new(ctx);
    SSL_CTX_free(ctx);
    ASSERT_NE(s_, nullptr);
    // The counts here are the connection's own: its record layers, which
    // take references of their own, are gone.
    RECORD_LAYER_clear(&sc()->rlayer);
  }
  void TearDown() override { SSL_free(s_); }
  SSL_CONNECTION *sc() const { return conn(s_); }
  SSL *s_ = nullptr;
};

TEST_F(Streams, OneBioForBothSidesTakesOneExtraReferenceAndARepeatNothing) {
  BIO *b = BIO_new(BIO_s_mem());
  ASSERT_NE(b, nullptr);
  SSL_set_bio(s_, b, b);
  EXPECT_EQ(SSL_get_rbio(s_), b);
  EXPECT_EQ(SSL_get_wbio(s_), b);
  EXPECT_EQ(b->references, 2);
  SSL_set_bio(s_, b, b);
  EXPECT_EQ(b->references, 2);
  // Both sides let go of it, once each.
  SSL_set_bio(s_, nullptr, nullptr);
  EXPECT_EQ(SSL_get_rbio(s_), nullptr);
  EXPECT_EQ(SSL_get_wbio(s_), nullptr);
}

TEST_F(Streams, EachSideAloneAndBothTogether) {
  BIO *r = BIO_new(BIO_s_mem()), *w = BIO_new(BIO_s_mem());
  SSL_set_bio(s_, r, w);
  EXPECT_EQ(SSL_get_rbio(s_), r);
  EXPECT_EQ(SSL_get_wbio(s_), w);
  // The current read side with a new write side: the write side only.
  BIO *w2 = BIO_new(BIO_s_mem());
  SSL_set_bio(s_, r, w2);
  EXPECT_EQ(SSL_get_rbio(s_), r);
  EXPECT_EQ(SSL_get_wbio(s_), w2);
  EXPECT_EQ(r->references, 1);
  // A new read side with the current, different write side: the read side only.
  BIO *r2 = BIO_new(BIO_s_mem());
  SSL_set_bio(s_, r2, w2);
  EXPECT_EQ(SSL_get_rbio(s_), r2);
  EXPECT_EQ(SSL_get_wbio(s_), w2);
  EXPECT_EQ(w2->references, 1);
}

TEST_F(Streams, TheBufferingStreamStaysInFrontOfANewWriteSide) {
  BIO *r = BIO_new(BIO_s_mem()), *w = BIO_new(BIO_s_mem());
  SSL_set_bio(s_, r, w);
  ASSERT_EQ(ssl_init_wbio_buffer(sc()), 1);
  BIO *bbio = sc()->bbio;
  ASSERT_NE(bbio, nullptr);
  EXPECT_EQ(ssl_init_wbio_buffer(sc()), 1);
  EXPECT_EQ(sc()->bbio, bbio) << "one buffering stream";
  EXPECT_EQ(sc()->wbio, bbio);
  EXPECT_EQ(BIO_next(bbio), w);
  EXPECT_EQ(SSL_get_wbio(s_), w) << "the program sees its own BIO";

  BIO *w2 = BIO_new(BIO_s_mem());
  SSL_set_bio(s_, r, w2);
  EXPECT_EQ(sc()->wbio, bbio);
  EXPECT_EQ(BIO_next(bbio), w2);
  EXPECT_EQ(SSL_get_wbio(s_), w2);
  EXPECT_EQ(SSL_get_rbio(s_), r);

  EXPECT_EQ(ssl_free_wbio_buffer(sc()), 1);
  EXPECT_EQ(sc()->bbio, nullptr);
  EXPECT_EQ(sc()->wbio, w2);
  EXPECT_EQ(BIO_next(w2), nullptr);
  EXPECT_EQ(ssl_free_wbio_buffer(sc()), 1);
}

TEST_F(Streams, DescriptorsShareOneSocketBioAndAnswerMinusOneWithout) {
  EXPECT_EQ(SSL_get_fd(s_), -1);
  EXPECT_EQ(SSL_get_rfd(s_), -1);
  EXPECT_EQ(SSL_get_wfd(s_), -1);
  SSL_set_bio(s_, BIO_new(BIO_s_mem()), nullptr);
  EXPECT_EQ(SSL_get_fd(s_), -1) << "a memory BIO has no descriptor";

  // Descriptor numbers only: the BIOs never close them.
  ASSERT_EQ(SSL_set_wfd(s_, 7), 1);
  BIO *w = SSL_get_wbio(s_);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(BIO_method_type(w), BIO_TYPE_SOCKET);
  EXPECT_EQ(SSL_get_wfd(s_), 7);
  ASSERT_EQ(SSL_set_rfd(s_, 7), 1);
  EXPECT_EQ(SSL_get_rbio(s_), w) << "shared, not a second BIO";
  EXPECT_EQ(w->references, 2);
  EXPECT_EQ(SSL_get_fd(s_), 7);

  ASSERT_EQ(SSL_set_rfd(s_, 8), 1);
  EXPECT_NE(SSL_get_rbio(s_), w);
  EXPECT_EQ(SSL_get_rfd(s_), 8);
  EXPECT_EQ(SSL_get_wfd(s_), 7);
  ASSERT_EQ(SSL_set_wfd(s_, 8), 1);
  EXPECT_EQ(SSL_get_wbio(s_), SSL_get_rbio(s_));

  ASSERT_EQ(SSL_set_fd(s_, 9), 1);
  EXPECT_EQ(SSL_get_rbio(s_), SSL_get_wbio(s_));
  EXPECT_EQ(SSL_get_rbio(s_)->references, 2);
  EXPECT_EQ(SSL_get_fd(s_), 9);
}

TEST(StreamsOfQuicStreams, DescriptorsAreForConnectionsOnly) {
  SSL stream{};
  stream.type = KRVN_SSL_TYPE_QUIC_XSO;
  ERR_clear_error();
  EXPECT_EQ(SSL_set_fd(&stream, 3), 0);
  EXPECT_EQ(take_reason(), SSL_R_CONN_USE_ONLY);
  EXPECT_EQ(SSL_set_rfd(&stream, 3), 0);
  EXPECT_EQ(take_reason(), SSL_R_CONN_USE_ONLY);
  EXPECT_EQ(SSL_set_wfd(&stream, 3), 0);
  EXPECT_EQ(take_reason(), SSL_R_CONN_USE_ONLY);
}

TEST_F(Streams, TheRoleSettersArmTheHandshake) {
  sc()->shutdown = SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN;
  sc()->statem.hand_state = KRVN_HS_BEFORE + 3;
  SSL_set_connect_state(s_);
  EXPECT_EQ(sc()->server, 0);
  EXPECT_EQ(sc()->shutdown, 0);
  EXPECT_EQ(sc()->statem.hand_state, KRVN_HS_BEFORE);
  EXPECT_EQ(sc()->statem.in_init, 1);
  EXPECT_EQ(sc()->handshake_func, s_->method->ssl_connect);
  SSL_set_accept_state(s_);
  EXPECT_EQ(sc()->server, 1);
  EXPECT_EQ(sc()->handshake_func, s_->method->ssl_accept);
}

// A connected pair of loopback sockets under two connections: what one
// writes through its write BIO the other reads through its read BIO.
class SocketStreams : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    ASSERT_TRUE(qtest::loopback_pair(&client_, &server_));
    ctx_ = SSL_CTX_new(TLS_any_version_method());
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    SSL_CTX_free(ctx_);
    BIO_closesocket(client_);
    BIO_closesocket(server_);
    qtest::SocketTaskTest::TearDown();
  }
  int client_ = -1, server_ = -1;
  SSL_CTX *ctx_ = nullptr;
};

TEST_F(SocketStreams, APlainEchoThroughTheDescriptorsBios) {
  SSL *c = SSL_new(ctx_), *s = SSL_new(ctx_);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(SSL_set_fd(c, client_), 1);
  ASSERT_EQ(SSL_set_fd(s, server_), 1);
  EXPECT_EQ(SSL_get_fd(c), client_);
  EXPECT_EQ(SSL_get_wfd(s), server_);

  char buf[16] = {};
  ASSERT_EQ(BIO_write(SSL_get_wbio(c), "ping", 4), 4);
  ASSERT_EQ(BIO_read(SSL_get_rbio(s), buf, sizeof buf), 4);
  EXPECT_EQ(memcmp(buf, "ping", 4), 0);
  ASSERT_EQ(BIO_write(SSL_get_wbio(s), buf, 4), 4);
  memset(buf, 0, sizeof buf);
  ASSERT_EQ(BIO_read(SSL_get_rbio(c), buf, sizeof buf), 4);
  EXPECT_EQ(memcmp(buf, "ping", 4), 0);

  SSL_free(c);
  SSL_free(s);
  // The descriptors are the program's: still open after the connections.
  BIO *still = BIO_new_socket(client_, BIO_NOCLOSE);
  EXPECT_EQ(BIO_write(still, "x", 1), 1);
  BIO_free(still);
}

}  // namespace

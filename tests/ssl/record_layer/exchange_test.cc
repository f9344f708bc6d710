// Two connections over a loopback socket pair exchange 1 MiB each way
// through the front ends and TLS 1.2 AES-128-GCM layers installed at the
// application level with a known-answer case's keys; the sockets do not
// block, so writes stop midway and are repeated.
#include <algorithm>

#include "runtime/sockets.h"
#include "tests/ssl/record_layer/rl_fixture.h"
#include "tests/support/kat_file.h"
#include "tests/support/loopback.h"
#include "tests/support/socket_task.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr size_t kTotal = 1 << 20;

class Exchange : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    qtest::SocketTaskTest::SetUp();
    ASSERT_TRUE(qtest::loopback_pair(&client_fd_, &server_fd_));
    // Small socket buffers, so that a write of 1 MiB cannot go out whole.
    for (int fd : {client_fd_, server_fd_}) {
      ASSERT_EQ(BIO_socket_nbio(fd, 1), 1);
      const int32_t size = 32768;
      ASSERT_EQ(krvn::rt::setsockopt(fd, BSD_SOL_SOCKET, BSD_SO_SNDBUF, &size, sizeof size), 0);
      ASSERT_EQ(krvn::rt::setsockopt(fd, BSD_SOL_SOCKET, BSD_SO_RCVBUF, &size, sizeof size), 0);
    }
    ctx_ = SSL_CTX_new(TLS_any_version_method());
    ASSERT_NE(ctx_, nullptr);
    cipher_ = EVP_CIPHER_fetch(nullptr, "AES-128-GCM", nullptr);
    ASSERT_NE(cipher_, nullptr);
  }
  void TearDown() override {
    EVP_CIPHER_free(cipher_);
    SSL_CTX_free(ctx_);
    BIO_closesocket(client_fd_);
    BIO_closesocket(server_fd_);
    qtest::SocketTaskTest::TearDown();
  }
  // A connection past its handshake on the socket, both ways protected.
  SSL *protected_connection(int fd, Bytes key, Bytes iv) {
    SSL *s = SSL_new(ctx_);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(SSL_set_fd(s, fd), 1);
    SSL_CONNECTION *sc = qtest::conn(s);
    sc->version = TLS1_2_VERSION;
    sc->statem.in_init = 0;
    sc->statem.hand_state = KRVN_HS_OK;
    for (int direction : {KRVN_RECORD_DIRECTION_READ, KRVN_RECORD_DIRECTION_WRITE})
      EXPECT_EQ(ssl_set_new_record_layer(sc, TLS1_2_VERSION, direction, KRVN_RECORD_PROTECTION_LEVEL_APPLICATION,
                                         nullptr, 0, key.data(), key.size(), iv.data(), iv.size(), nullptr, 0,
                                         cipher_, 16, KRVN_EVP_PKEY_HMAC, nullptr, nullptr, nullptr),
                1);
    return s;
  }
  int client_fd_ = -1, server_fd_ = -1;
  SSL_CTX *ctx_ = nullptr;
  EVP_CIPHER *cipher_ = nullptr;
};

// One side's progress: what it has sent of its data and received of the
// peer's.
struct Side {
  SSL *ssl;
  std::vector<unsigned char> out, in;
  size_t sent = 0;
  int blocked = 0;

  void step() {
    if (sent < out.size()) {
      size_t w = 0;
      const int r = ssl3_write_bytes(ssl, SSL3_RT_APPLICATION_DATA, out.data() + sent, out.size() - sent, &w);
      if (r == 1) {
        sent += w;
      } else {
        ASSERT_EQ(qtest::conn(ssl)->rwstate, SSL_WRITING) << "only a would-block";
        ++blocked;
      }
    }
    unsigned char buf[16384];
    for (;;) {
      size_t got = 0;
      const int r = ssl3_read_bytes(ssl, SSL3_RT_APPLICATION_DATA, nullptr, buf, sizeof buf, 0, &got);
      if (r != 1) {
        ASSERT_EQ(qtest::conn(ssl)->rwstate, SSL_READING) << "only a would-block";
        break;
      }
      in.insert(in.end(), buf, buf + got);
    }
  }
};

TEST_F(Exchange, OneMebibyteEachWayWithWritesThatStopMidway) {
  const auto c = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls12_records.txt");
  const auto gcm = std::find_if(c.begin(), c.end(), [](const qtest::KatCase &k) { return k["Suite"] == "GCM"; });
  ASSERT_NE(gcm, c.end());
  const Bytes key = qtest::unhex((*gcm)["Key"]), iv = qtest::unhex((*gcm)["IV"]);
  Side client{protected_connection(client_fd_, key, iv), {}, {}};
  Side server{protected_connection(server_fd_, key, iv), {}, {}};
  for (size_t i = 0; i < kTotal; ++i) {
    client.out.push_back(static_cast<unsigned char>(i * 7 + 1));
    server.out.push_back(static_cast<unsigned char>(i * 13 + 5));
  }
  for (int round = 0; round < 100000 && (client.in.size() < kTotal || server.in.size() < kTotal); ++round) {
    ASSERT_NO_FATAL_FAILURE(client.step());
    ASSERT_NO_FATAL_FAILURE(server.step());
  }
  EXPECT_TRUE(client.in == server.out);
  EXPECT_TRUE(server.in == client.out);
  EXPECT_GT(client.blocked + server.blocked, 0) << "no write stopped midway";
  EXPECT_EQ(ERR_peek_error(), 0u);
  SSL_free(client.ssl);
  SSL_free(server.ssl);
}

}  // namespace

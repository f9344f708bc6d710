// The cookie exchange over datagram sockets on 127.0.0.1: the request goes
// back to the address the ClientHello came from, and the listener names
// that address when the cookie is right.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/ssl.h"
#include "tests/ssl/dtls/dtls_fixture.h"
#include "tests/support/socket_task.h"
#include "tests/support/udp_loopback.h"

namespace qtest {
namespace {

// A datagram stream on 127.0.0.1, at a port the system picks.
BIO *udp_stream(BIO_ADDR *bound) {
  const int s = udp_loopback_socket(bound);
  return s >= 0 ? BIO_new_dgram(s, BIO_CLOSE) : nullptr;
}

class DtlsListenSocket : public SocketTaskTest {
 protected:
  void TearDown() override {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    BIO_free(client_);
    SocketTaskTest::TearDown();
  }
  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
  BIO *client_ = nullptr;
};

TEST_F(DtlsListenSocket, AnswersTheSenderAndNamesIt) {
  BIO_ADDR server_addr, client_addr;
  BIO *server = udp_stream(&server_addr);
  client_ = udp_stream(&client_addr);
  ASSERT_NE(server, nullptr);
  ASSERT_NE(client_, nullptr);
  ctx_ = SSL_CTX_new(DTLS_any_version_server_method());
  ASSERT_NE(ctx_, nullptr);
  cookie_answers() = CookieAnswers{};
  SSL_CTX_set_cookie_generate_cb(ctx_, generate_cookie);
  SSL_CTX_set_cookie_verify_cb(ctx_, verify_cookie);
  ssl_ = SSL_new(ctx_);
  ASSERT_NE(ssl_, nullptr);
  SSL_set_bio(ssl_, server, server);

  ASSERT_EQ(BIO_ctrl(client_, BIO_CTRL_DGRAM_SET_PEER, 0, &server_addr), 1);
  // Both are queued before the call, so its blocking reads find them.
  for (const char *title : {kAnsweredHello, kVerifiedHello}) {
    const std::vector<unsigned char> d = listen_datagram(title);
    ASSERT_EQ(BIO_write(client_, d.data(), static_cast<int>(d.size())), static_cast<int>(d.size()));
  }
  BIO_ADDR *peer = BIO_ADDR_new();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(DTLSv1_listen(ssl_, peer), 1);
  EXPECT_EQ(BIO_ADDR_rawport(peer), BIO_ADDR_rawport(&client_addr));
  unsigned char where[16];
  size_t where_len = sizeof where;
  ASSERT_EQ(BIO_ADDR_rawaddress(peer, where, &where_len), 1);
  EXPECT_EQ(where_len, 4u);
  EXPECT_EQ(std::memcmp(where, "\x7f\x00\x00\x01", 4), 0);
  BIO_ADDR_free(peer);

  unsigned char reply[64];
  const int n = BIO_read(client_, reply, sizeof reply);
  ASSERT_EQ(n, 32) << "the HelloVerifyRequest came back to the client";
  EXPECT_EQ(reply[0], 22);
  EXPECT_EQ(reply[13], 3);
}

}  // namespace
}  // namespace qtest

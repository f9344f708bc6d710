// Our DTLS client as an application writes one: blocking, on a datagram
// stream over a socket of the task's socket library, the path MTU and the
// retransmission timer left to the library and the running clock, against
// `gnutls-serv --udp --echo`.
#include "tests/ssl/interop/dtls_peer.h"
#include "tests/support/socket_task.h"
#include "tests/support/udp_loopback.h"

namespace {

using namespace qtest::interop;

class DtlsSocket : public qtest::SocketTaskTest {};

TEST_F(DtlsSocket, BlockingClientOnADatagramStream) {
  const unsigned short port = free_udp_port();
  Peer peer;
  ASSERT_TRUE(peer.start(std::string(QUORIX_GNUTLS_SERV) + " -q --udp --echo -a -p " + std::to_string(port) +
                             " --priority=" + kDtls12 + " --x509certfile=" + vector_path(kRsaCert) +
                             " --x509keyfile=" + vector_path(kRsaKey),
                         "/tmp/quorix_dtls_sock_" + std::to_string(getpid())));
  ASSERT_TRUE(wait_for_output(peer, "listening on IPv4")) << peer.output();

  BIO_ADDR bound;
  const int s = qtest::udp_loopback_socket(&bound);
  ASSERT_GE(s, 0);
  BIO *stream = BIO_new_dgram(s, BIO_CLOSE);
  ASSERT_NE(stream, nullptr);
  BIO_ADDR to;
  const unsigned char loopback[4] = {127, 0, 0, 1};
  ASSERT_EQ(BIO_ADDR_rawmake(&to, BSD_AF_INET, loopback, 4, port), 1);
  ASSERT_EQ(BIO_ctrl(stream, BIO_CTRL_DGRAM_SET_PEER, 0, &to), 1);

  CtxPtr ctx(SSL_CTX_new(DTLS_any_version_client_method()));
  ASSERT_TRUE(set_version(ctx.get(), DTLS1_2_VERSION));
  ASSERT_TRUE(trust(ctx.get(), kRsaCert));
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  ASSERT_EQ(SSL_CTX_set_cipher_list(ctx.get(), "ECDHE-RSA-AES128-GCM-SHA256"), 1);
  SslPtr ssl(SSL_new(ctx.get()));
  SSL_set_bio(ssl.get(), stream, stream);
  ASSERT_EQ(SSL_connect(ssl.get()), 1) << drain_errors() << peer.output();
  EXPECT_EQ(SSL_get_verify_result(ssl.get()), X509_V_OK);

  // The stream finds no path MTU, so the library takes the least it
  // allows: 256 bytes less the IP and UDP headers a datagram, less a
  // record header, the explicit nonce and the tag a record.
  EXPECT_EQ(DTLS_get_data_mtu(ssl.get()), 256u - 28 - 13 - 8 - 16);
  const std::string full(DTLS_get_data_mtu(ssl.get()), 'q');
  for (const std::string &line : {std::string("echo this back\n"), full}) {
    ASSERT_EQ(SSL_write(ssl.get(), line.data(), static_cast<int>(line.size())), static_cast<int>(line.size()));
    std::string got;
    char buf[2048];
    while (got.size() < line.size()) {
      const int n = SSL_read(ssl.get(), buf, sizeof buf);
      ASSERT_GT(n, 0) << drain_errors();
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, line);
  }
  EXPECT_GE(SSL_shutdown(ssl.get()), 0);
}

}  // namespace

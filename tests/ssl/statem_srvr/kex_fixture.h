// A TLS 1.2 server with a suite pending and a session for it, reading a
// ClientKeyExchange body; and the body a server's constructor writes.
#ifndef QUORIX_TESTS_SSL_STATEM_SRVR_KEX_FIXTURE_H
#define QUORIX_TESTS_SSL_STATEM_SRVR_KEX_FIXTURE_H

#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/buffer.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace qtest {

// The message body a constructor writes into *body (left as it was on a
// failure), and the constructor's result.
inline int construct_body(SSL_CONNECTION *sc, int (*fn)(SSL_CONNECTION *, WPACKET *), std::vector<unsigned char> *body) {
  BUF_MEM *buf = BUF_MEM_new();
  WPACKET pkt;
  EXPECT_EQ(wpacket_init(&pkt, buf), 1);
  const int r = fn(sc, &pkt);
  size_t len = 0;
  wpacket_get_total_written(&pkt, &len);
  if (r == KRVN_CONSTRUCT_SUCCESS && wpacket_finish(&pkt) == 1) {
    body->assign(buf->data, buf->data + len);
  } else {
    wpacket_cleanup(&pkt);
  }
  BUF_MEM_free(buf);
  return r;
}

struct KexServer : Endpoint {
  explicit KexServer(uint32_t cipher) : Endpoint(tlsv1_2_server_method()) {
    sc->server = 1;
    sc->version = TLS1_2_VERSION;
    sc->s3.tmp.new_cipher = ssl3_get_cipher_by_id(SSL3_CK_CIPHERSUITE_FLAG | cipher);
    SSL_SESSION_free(sc->session);
    sc->session = session_with_id(TLS1_2_VERSION, 0x31);
    SSL_SESSION_set_cipher(sc->session, sc->s3.tmp.new_cipher);
  }
  int process(const std::vector<unsigned char> &body) {
    PACKET pkt;
    packet_buf_init(&pkt, body.data(), body.size());
    return tls_process_client_key_exchange(sc, &pkt);
  }
};

}  // namespace qtest

#endif

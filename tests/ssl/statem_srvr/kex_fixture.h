// A TLS 1.2 server with a suite pending and a session for it, reading a
// ClientKeyExchange body.
#ifndef QUORIX_TESTS_SSL_STATEM_SRVR_KEX_FIXTURE_H
#define QUORIX_TESTS_SSL_STATEM_SRVR_KEX_FIXTURE_H

#include <vector>

#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "ssl/statem/statem_srvr.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace qtest {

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

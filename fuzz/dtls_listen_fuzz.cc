// Fuzz target of a listening DTLS server: DTLSv1_listen over one end of a
// datagram pair, the input's datagrams (parts, after the first byte)
// written to the other end one at a time, the listener called after each
// until it hands the connection over. The first byte picks the
// any-version server or DTLS 1.2 alone. The cookie is c00c1e01, the one
// of tests/vectors/ssl/dtls/listen_client_hellos.txt, so those datagrams
// (seeds each) get as far as they do in the tests. Each call must give 1,
// 0 or -1, and a hand-over must leave the connection a server in its
// handshake; what the server sends back is read and dropped.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_method.h"

namespace {

constexpr unsigned char kCookie[] = {0xc0, 0x0c, 0x1e, 0x01};
constexpr int kMaxDatagrams = 8;

int generate(SSL *, unsigned char *cookie, unsigned int *len) {
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *len = sizeof kCookie;
  return 1;
}

int verify(SSL *, const unsigned char *cookie, unsigned int len) {
  return len == sizeof kCookie && std::memcmp(cookie, kCookie, len) == 0 ? 1 : 0;
}

SSL_CTX *context(bool dtls12_only) {
  static SSL_CTX *const contexts[2] = {[] {
                                         SSL_CTX *c = SSL_CTX_new(DTLS_any_version_server_method());
                                         if (c == nullptr) std::abort();
                                         SSL_CTX_set_cookie_generate_cb(c, generate);
                                         SSL_CTX_set_cookie_verify_cb(c, verify);
                                         return c;
                                       }(),
                                       [] {
                                         SSL_CTX *c = SSL_CTX_new(dtlsv1_2_server_method());
                                         if (c == nullptr) std::abort();
                                         SSL_CTX_set_cookie_generate_cb(c, generate);
                                         SSL_CTX_set_cookie_verify_cb(c, verify);
                                         return c;
                                       }()};
  return contexts[dtls12_only ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  SSL *ssl = SSL_new(context((data[0] & 1) != 0));
  BIO *server = nullptr, *client = nullptr;
  BIO_ADDR *peer = BIO_ADDR_new();
  if (ssl != nullptr && peer != nullptr && BIO_new_bio_dgram_pair(&server, 0, &client, 0) == 1) {
    SSL_set_bio(ssl, server, server);
    qfuzz::Reader in{data + 1, size - 1};
    const uint8_t *part = nullptr;
    size_t len = 0;
    unsigned char reply[16384];
    for (int n = 0; n < kMaxDatagrams && in.next(&part, &len); n++) {
      if (len == 0 || BIO_write(client, part, static_cast<int>(len)) != static_cast<int>(len)) continue;
      const int r = DTLSv1_listen(ssl, peer);
      if (r != 1 && r != 0 && r != -1) std::abort();
      while (BIO_read(client, reply, sizeof reply) > 0) {
      }
      if (r == 1) {
        if (SSL_is_server(ssl) != 1 || SSL_in_init(ssl) != 1) std::abort();
        break;
      }
      if (r < 0) break;
    }
    BIO_free(client);
  } else {
    BIO_free(server);
    BIO_free(client);
  }
  BIO_ADDR_free(peer);
  SSL_free(ssl);
  qfuzz::settle();
  return 0;
}
